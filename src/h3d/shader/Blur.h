// One direction of the separable Gaussian blur, with depth, depth-aware and fixed-colour variants (Blur.hxsl).
#pragma once

#include "h3d/shader/Blur.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace h3d::shader {

class Blur : public h3d::shader::ScreenShader {
    QV_CLASS(Blur, h3d::shader::ScreenShader)
    QV_SHADER_h3d__shader__Blur
};

}  // namespace h3d::shader
