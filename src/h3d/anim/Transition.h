// Animations made of other animations: Transition runs two side by side on one timeline whose
// length is a common multiple of theirs; SimpleBlend drives each target by exactly one of the two,
// chosen by a name set; SmoothTarget fades every target from the pose it had when the smoothing
// started into the pose of a target animation.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "h3d/Quat.h"
#include "h3d/anim/Animation.h"

namespace h3d::anim {

class Transition : public Animation {
    QV_CLASS(Transition, Animation)
public:
    rt::Ref<Animation> anim1;
    rt::Ref<Animation> anim2;

    // The timeline is the least common multiple of both frame counts; "Transition of ... is too
    // large" when it passes 32 bits.
    void construct(const rt::String& transitionName, const rt::Ref<Animation>& anim1, const rt::Ref<Animation>& anim2);
    void unbind(const rt::String& objectName) override;
    void setFrame(double f) override;
    rt::Ref<Animation> clone(rt::Ref<Animation> a = nullptr) override;
    void sync(bool decompose = false) override;
    void bind(scene::Object* base) override;
    double update(double dt) override;
};

class SimpleBlend : public Transition {
    QV_CLASS(SimpleBlend, Transition)
public:
    // Object name -> true when driven by anim2 (shared by clones).
    std::shared_ptr<std::unordered_map<rt::String, bool>> objectsMap;

    void construct(const rt::Ref<Animation>& anim1, const rt::Ref<Animation>& anim2,
                   std::shared_ptr<std::unordered_map<rt::String, bool>> objectsMap);
    void setupInstance();
    rt::Ref<Animation> clone(rt::Ref<Animation> a = nullptr) override;
    rt::Ref<Animation> createInstance(scene::Object* base) override;
};

// The start pose of one object of a smoothing.
class SmoothObject : public AnimatedObject {
    QV_CLASS(SmoothObject, AnimatedObject)
public:
    double tx = 0, ty = 0, tz = 0, sx = 0, sy = 0, sz = 0;
    rt::Ref<Quat> q;
    rt::Ref<Matrix> tmpMatrix;  // null when the object had no pose at the start
};

class SmoothTarget : public Animation {
    QV_CLASS(SmoothTarget, Animation)
public:
    rt::Ref<Animation> target;
    double blend = 0;
    double duration = 0;

    // Fails with "Target should be instance" when target is a template.
    void construct(const rt::Ref<Animation>& target, double duration = 0.5);
    void initObjects();
    std::vector<rt::Ref<AnimatedObject>>& getObjects() { return objects; }
    double update(double dt) override;
    void setFrame(double f) override;
    void sync(bool decompose = false) override;
};

}  // namespace h3d::anim
