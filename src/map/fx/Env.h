// The ambient state of what the player sees: fog, depth of field, bloom, gamma, colour grading,
// light, shadow, water and sky colours. Named profiles of "extra/ambient.txt" give whole states;
// `goto` moves there at once or over seconds, `play` flashes a change and eases back, and `update`
// advances a transition each frame and writes the grading into the 2D world scene's colour matrix.
#pragma once

#include <optional>
#include <utility>

#include "h3d/Vector.h"
#include "rt/Array.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/String.h"
#include "rt/Value.h"

namespace h3d {
class Matrix;
}

namespace map::fx {

// Shadow colour (0xRRGGBB), strength and blur.
class EnvShade : public rt::Object {
    QV_CLASS(EnvShade, rt::Object)
public:
    double blur = 0;
    int32_t color = 0;
    double power = 0;
    void construct(double blur = 0.5, int32_t color = 0x9BB4D2, double power = 10) {
        this->blur = blur, this->color = color, this->power = power;
    }
};

// Fog strength, colour (0xRRGGBB), start distance, fall-off exponent and height.
class EnvFog : public rt::Object {
    QV_CLASS(EnvFog, rt::Object)
public:
    double amount = 0;
    int32_t color = 0;
    double dist = 0, power = 0, z = 0;
    void construct();
};

// Depth-of-field strength, focus distance and fall-off exponent.
class EnvDof : public rt::Object {
    QV_CLASS(EnvDof, rt::Object)
public:
    double amount = 0, dist = 0, power = 0;
    void construct();
};

class Env : public rt::Object {
    QV_CLASS(Env, rt::Object)
public:
    rt::Ref<EnvShade> shade;
    rt::Ref<rt::Array> dynamicAmbient;
    rt::Ref<EnvFog> fog;
    double gamma = 0;
    rt::Ref<EnvDof> dof;
    double bloom = 0;
    double bloomPower = 0;
    rt::Ref<h3d::Vector> verticalBurn;
    double brightness = 0;
    double saturation = 0;
    double contrast = 0;
    double hue = 0;
    int32_t colorBits = 0;
    double colorBlend = 0;
    int32_t waterColor = 0;
    int32_t waterColorLowQ = 0;
    double underWaterSaturation = 0;
    double underWaterBrightness = 0;
    double underWaterContrast = 0;
    double ambient = 0;
    int32_t ambientColor = 0;
    int32_t lightColor = 0;
    double lightPower = 0;
    bool forceUpdate = false;
    int32_t skyColor = 0;
    int32_t skyColorTop = 0;
    int32_t skyColorBottom = 0;
    rt::Ref<Env> sourceEnv;
    rt::Ref<Env> targetEnv;
    double progress = 0;
    double duration = 0;
    rt::Callback<void()> onEnd;
    rt::String targetName;

    void construct();

    // The decoded profile of that name (the same object on every call), or null.
    static rt::Value getProfile(const rt::String& name);
    // Forgets the profiles read, so the next look-up reads the current resources again.
    static void resetProfiles();

    // Moves to the profile (the level's own when name is null) at once (duration 0) or over
    // `duration` seconds.
    void goto_(const rt::String& name, rt::Callback<void()> onEnd = nullptr, double duration = 0);
    // The same with the duration first, as C++ callers of a timed change write it.
    void goto_(const rt::String& name, double duration, rt::Callback<void()> onEnd = nullptr) {
        goto_(name, std::move(onEnd), duration);
    }
    // Jumps to the profile; a running transition changes its end instead.
    void setTarget(const rt::String& name);
    // Applies `change` at once, then eases back to the state before it over `duration` seconds.
    void play(rt::Callback<void()> change, rt::Callback<void()> onEnd = nullptr, double duration = 0);
    // One frame of `tmod` sixtieths of a second.
    void update(double tmod);
    // Every value from sourceEnv, targetEnv and progress.
    void sync();
    rt::Value getState() const;
    void setState(const rt::Value& state);
    // The grading matrix (into m when given): hue, saturation, contrast, channel mixing, lightness.
    rt::Ref<h3d::Matrix> getColorMatrix(rt::Ref<h3d::Matrix> m = nullptr) const;
    // m = m × a hue rotation by angle radians (nothing for 0).
    static void colorHue(h3d::Matrix& m, double angle);
    // Asks every entity's sprite to refresh its shadow colour (2D eras only).
    void updateShadowColor();

    // The profile name that `goto` uses when it is given none.
    static rt::String levelProfileName();

private:
    // The same grading as getColorMatrix with the lightness before the channel mixing.
    void writeSceneMatrix() const;
};

}  // namespace map::fx
