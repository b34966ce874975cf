// Fast approximate anti-aliasing of a texture into the current render target.
#pragma once

#include "h3d/pass/ScreenFx.h"

namespace h3d::mat {
class Texture;
}

namespace h3d::pass {

class FXAAShader;

class FXAA : public ScreenFx {
    QV_CLASS(FXAA, ScreenFx)
public:
    void construct();
    FXAAShader& fxaaShader() const;
    // Draws src anti-aliased into the current target (no target is pushed).
    void apply(const rt::Ref<mat::Texture>& src);
};

}  // namespace h3d::pass
