/*
 * Hands a source texture and its texel size to the shader, then lets the base class draw the
 * full-screen quad. A 256x128 source gives a delta of 1/256, 1/128.
 */
#include "h3d/pass/FXAA.h"

#include "h3d/mat/Texture.h"
#include "h3d/pass/FXAAShader.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::FXAA, "h3d.pass.FXAA") {
    b.constructor<>();
    b.method("apply", &h3d::pass::FXAA::apply);
}

namespace h3d::pass {

void FXAA::construct() { Super::construct(rt::create<FXAAShader>()); }

FXAAShader& FXAA::fxaaShader() const { return static_cast<FXAAShader&>(*shader); }

void FXAA::apply(const rt::Ref<mat::Texture>& src) {
    FXAAShader& s = fxaaShader();
    s.texture = src;
    s.delta->set(1.0 / src->width, 1.0 / src->height, 0, 1);
    render();
}

}  // namespace h3d::pass
