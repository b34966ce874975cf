// Animations of the 3D scene: a timeline (frames, sampling rate, speed, loop, pause, per-frame
// events, an end callback) over animated objects that name their targets. A loaded animation is a
// template; createInstance makes a copy bound to an object tree, which update advances and sync
// writes into the scene. Targets are kept alive by the instance, except the object it was bound to
// (which owns the instance through its currentAnimation).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/String.h"
#include "rt/Value.h"

namespace h3d::scene {
class Object;
class Skin;
}  // namespace h3d::scene

namespace h3d::anim {

// One animated target, found by name when the animation is bound.
class AnimatedObject : public rt::Object {
    QV_CLASS(AnimatedObject, rt::Object)
public:
    rt::String objectName;
    scene::Object* targetObject = nullptr;
    scene::Skin* targetSkin = nullptr;
    int32_t targetJoint = 0;
    // Holds the target alive unless it is the object the instance was bound to.
    rt::Ref<scene::Object> keepTarget;

    AnimatedObject();
    ~AnimatedObject() override;
    void construct(const rt::String& objectName);
    // A new object of the same name without targets.
    virtual rt::Ref<AnimatedObject> clone();
    // Points this object at a target; `base` is the object the animation is bound to.
    void setTarget(scene::Object* obj, scene::Skin* skin, int32_t joint, scene::Object* base);
    void clearTargets();
};

// Event texts by frame, shared by a template and its instances; a frame without texts is no
// event. Only the frames that have events are held: a frame count read from a file costs nothing.
using AnimationEvents = std::map<int32_t, std::vector<rt::String>>;

struct AnimationEvent {
    int32_t frame = 0;
    rt::String data;
};

class Animation : public rt::Object {
    QV_CLASS(Animation, rt::Object)
public:
    rt::String name;
    int32_t frameCount = 0;
    double sampling = 0;  // frames per second
    double frame = 0;
    double speed = 0;
    rt::Callback<void()> onAnimEnd;
    rt::Callback<void(rt::String)> onEvent;
    bool pause = false;
    bool loop = false;
    bool isInstance = false;
    std::vector<rt::Ref<AnimatedObject>> objects;
    bool isSync = false;
    std::shared_ptr<AnimationEvents> events;  // null without events
    int32_t lastEvent = 0;

    ~Animation() override;
    void construct(const rt::String& name, int32_t frameCount, double sampling);

    void setEvents(const std::vector<AnimationEvent>& events);
    bool isPlaying() const;

    virtual void unbind(const rt::String& objectName);
    virtual void setFrame(double f);
    virtual rt::Ref<Animation> clone(rt::Ref<Animation> a = nullptr);
    virtual void initInstance();
    virtual rt::Ref<Animation> createInstance(scene::Object* base);
    virtual void bind(scene::Object* base);
    // A value the animation carries for the named object's property, or null.
    virtual rt::Value getPropValue(const rt::String& objectName, const rt::String& propName);
    virtual void sync(bool decompose = false);
    virtual int32_t endFrame();
    // Advances by dt seconds and returns the time left over (after an event or the end).
    virtual double update(double dt);
};

}  // namespace h3d::anim
