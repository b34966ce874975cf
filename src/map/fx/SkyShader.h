// The sky gradient of the 3D renderer (SkyShader.hxsl).
#pragma once

#include "map/fx/SkyShader.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace map::fx {

class SkyShader : public h3d::shader::ScreenShader {
    QV_CLASS(SkyShader, h3d::shader::ScreenShader)
    QV_SHADER_map__fx__SkyShader
};

}  // namespace map::fx
