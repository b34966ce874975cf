// The water surface of a water layer (TileWaterShader.hxsl).
#pragma once

#include "map/fx/TileWaterShader.shader.h"

namespace map::fx {

class TileWaterShader : public hxsl::Shader {
    QV_CLASS(TileWaterShader, hxsl::Shader)
    QV_SHADER_map__fx__TileWaterShader
};

}  // namespace map::fx
