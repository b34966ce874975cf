// The alpha that "depthAdd" objects leave in the depth map (DepthAlpha.hxsl).
#pragma once

#include "map/fx/DepthAlpha.shader.h"

namespace map::fx {

class DepthAlpha : public hxsl::Shader {
    QV_CLASS(DepthAlpha, hxsl::Shader)
    QV_SHADER_map__fx__DepthAlpha
public:
    // useLum: the luminance rather than the alpha.
    void construct(bool useLum);
};

}  // namespace map::fx
