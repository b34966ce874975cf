// A separable Gaussian blur of a texture in place: `passes` times a horizontal then a vertical
// one-direction pass of 2 quality + 1 taps (h3d.shader.Blur). Each one-direction pass scales the
// brightness by gain^(1 / passes), so the whole blur by gain^2. Used by the shadow map, the scene
// renderer and the 2D blur and glow filters.
#pragma once

#include <vector>

#include "h3d/Camera.h"
#include "h3d/pass/ScreenFx.h"
#include "h3d/shader/Blur.h"

namespace h3d::pass {

class Blur : public ScreenFx {
    QV_CLASS(Blur, ScreenFx)
public:
    int quality = 0;
    double sigma = 0;
    int passes = 0;
    double gain = 0;
    // Depth-aware blurs: the camera whose inverse view-projection the shader gets; null when unset.
    rt::Ref<Camera> depthBlur;
    // The kernel weights v[0..quality], computed when first needed; null when stale.
    rt::Ref<rt::Array> values;

    void construct(int quality = 1, int passes = 1, double sigma = 1, double gain = 1);

    int set_quality(int q);
    double set_sigma(double s);
    double set_gain(double g);

    // The Gaussian at x for the standard deviation s (1 at 0 and 0 elsewhere when s <= 0).
    static double gauss(int x, double s);
    void calcValues();
    // Blurs src (or output, after copying src into it) in place; tmp is the target between the two
    // directions (one of src's size is made for the call when null).
    void apply(rt::Ref<mat::Texture> src, rt::Ref<mat::Texture> tmp = nullptr, rt::Ref<mat::Texture> output = nullptr,
               bool isDepth = false);

    shader::Blur& blurShader() const;

private:
    int valuesPasses_ = 0;  // the passes the kernel's gain share was computed for
};

}  // namespace h3d::pass
