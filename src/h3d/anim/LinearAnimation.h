// Keyframe animation: per object a track of transforms (translation, rotation quaternion, scale),
// of alphas, of UV offsets or of a named property, one key per frame, interpolated linearly.
// Key lists are shared by a template and its instances.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "h3d/Matrix.h"
#include "h3d/anim/Animation.h"

namespace h3d::anim {

// One transform key.
struct LinearFrame {
    double tx = 0, ty = 0, tz = 0;
    double qx = 0, qy = 0, qz = 0, qw = 1;
    double sx = 1, sy = 1, sz = 1;
};

// One track; exactly one of frames, alphas, uvs and propValues is set.
class LinearObject : public AnimatedObject {
    QV_CLASS(LinearObject, AnimatedObject)
public:
    bool hasRotation = false;
    bool hasScale = false;
    std::shared_ptr<const std::vector<LinearFrame>> frames;
    std::shared_ptr<const std::vector<double>> alphas;
    std::shared_ptr<const std::vector<double>> uvs;  // u then v per frame
    rt::String propName;
    std::shared_ptr<const std::vector<double>> propValues;
    rt::Ref<Matrix> matrix;  // the track's output, made by initInstance
    double propCurrentValue = 0;

    rt::Ref<AnimatedObject> clone() override;
};

class LinearAnimation : public Animation {
    QV_CLASS(LinearAnimation, Animation)
public:
    rt::String resPath;
    double syncFrame = 0;

    void construct(const rt::String& name, int32_t frameCount, double sampling);
    rt::Ref<LinearObject> addCurve(const rt::String& objectName, std::vector<LinearFrame> frames, bool hasRotation,
                                   bool hasScale);
    rt::Ref<LinearObject> addAlphaCurve(const rt::String& objectName, std::vector<double> alphas);
    rt::Ref<LinearObject> addUVCurve(const rt::String& objectName, std::vector<double> uvs);
    rt::Ref<LinearObject> addPropCurve(const rt::String& objectName, const rt::String& propName,
                                       std::vector<double> values);

    rt::Value getPropValue(const rt::String& objectName, const rt::String& propName) override;
    rt::Ref<Animation> clone(rt::Ref<Animation> a = nullptr) override;
    int32_t endFrame() override;
    void initInstance() override;
    void sync(bool decompose = false) override;

    // The key pair and blend factor of the current frame (frame1, frame2, k).
    void keysAt(int32_t& frame1, int32_t& frame2, double& k);
};

}  // namespace h3d::anim
