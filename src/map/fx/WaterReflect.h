// The water highlights (WaterReflect.hxsl).
#pragma once

#include "map/fx/WaterReflect.shader.h"

namespace map::fx {

class WaterReflect : public hxsl::Shader {
    QV_CLASS(WaterReflect, hxsl::Shader)
    QV_SHADER_map__fx__WaterReflect
};

}  // namespace map::fx
