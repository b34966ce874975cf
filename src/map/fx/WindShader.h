// The sway of merged level objects (WindShader.hxsl).
#pragma once

#include "map/fx/WindShader.shader.h"

namespace map::fx {

class WindShader : public hxsl::Shader {
    QV_CLASS(WindShader, hxsl::Shader)
    QV_SHADER_map__fx__WindShader
};

}  // namespace map::fx
