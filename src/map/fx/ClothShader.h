// The sway of cloth (ClothShader.hxsl).
#pragma once

#include "map/fx/ClothShader.shader.h"

namespace map::fx {

class ClothShader : public hxsl::Shader {
    QV_CLASS(ClothShader, hxsl::Shader)
    QV_SHADER_map__fx__ClothShader
};

}  // namespace map::fx
