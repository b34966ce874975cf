// The 3D renderer's compositing shader (CompoShader.hxsl).
#pragma once

#include "map/fx/CompoShader.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace map::fx {

class CompoShader : public h3d::shader::ScreenShader {
    QV_CLASS(CompoShader, h3d::shader::ScreenShader)
    QV_SHADER_map__fx__CompoShader
};

}  // namespace map::fx
