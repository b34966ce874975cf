// The water surface of the 3D levels: waves and colour (WaterShader.hxsl).
#pragma once

#include "map/fx/WaterShader.shader.h"

namespace map::fx {

class WaterShader : public hxsl::Shader {
    QV_CLASS(WaterShader, hxsl::Shader)
    QV_SHADER_map__fx__WaterShader
};

}  // namespace map::fx
