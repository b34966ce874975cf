// The shader of the colour-matrix pass, with its optional mask and second matrix (ColorMatrixShader.hxsl).
#pragma once

#include "h3d/pass/ColorMatrixShader.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace h3d::pass {

class ColorMatrixShader : public h3d::shader::ScreenShader {
    QV_CLASS(ColorMatrixShader, h3d::shader::ScreenShader)
    QV_SHADER_h3d__pass__ColorMatrixShader
};

}  // namespace h3d::pass
