// Moves a pass's depth forward by a fraction of w (DepthBias.hxsl).
#pragma once

#include "map/DepthBias.shader.h"

namespace map {

class DepthBias : public hxsl::Shader {
    QV_CLASS(DepthBias, hxsl::Shader)
    QV_SHADER_map__DepthBias
public:
    void construct(double bias);
};

}  // namespace map
