// The full-screen pixelation of the time switch's effect (PixelateShader.hxsl).
#pragma once

#include "ent/active/PixelateShader.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace ent::active {

class PixelateShader : public h3d::shader::ScreenShader {
    QV_CLASS(PixelateShader, h3d::shader::ScreenShader)
    QV_SHADER_ent__active__PixelateShader
};

}  // namespace ent::active
