// Soil and cliff blending through the level blend map (SoilShader.hxsl).
#pragma once

#include "map/fx/SoilShader.shader.h"

namespace map::fx {

class SoilShader : public hxsl::Shader {
    QV_CLASS(SoilShader, hxsl::Shader)
    QV_SHADER_map__fx__SoilShader
};

}  // namespace map::fx
