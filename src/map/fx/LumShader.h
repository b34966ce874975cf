// Bloom luminance into the alpha, for the 3D renderer (LumShader.hxsl).
#pragma once

#include "map/fx/LumShader.shader.h"

namespace map::fx {

class LumShader : public hxsl::Shader {
    QV_CLASS(LumShader, hxsl::Shader)
    QV_SHADER_map__fx__LumShader
};

}  // namespace map::fx
