// Per-object fog of the 3D renderer (FogShader.hxsl).
#pragma once

#include "map/fx/FogShader.shader.h"

namespace map::fx {

class FogShader : public hxsl::Shader {
    QV_CLASS(FogShader, hxsl::Shader)
    QV_SHADER_map__fx__FogShader
};

}  // namespace map::fx
