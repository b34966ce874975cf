// The shader of the anti-aliasing pass (FXAAShader.hxsl).
#pragma once

#include "h3d/pass/FXAAShader.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace h3d::pass {

class FXAAShader : public h3d::shader::ScreenShader {
    QV_CLASS(FXAAShader, h3d::shader::ScreenShader)
    QV_SHADER_h3d__pass__FXAAShader
};

}  // namespace h3d::pass
