// Per-vertex colours with alpha, multiplied into or added to the pixel colour (VertexColorAlpha.hxsl).
#pragma once

#include "h3d/shader/VertexColorAlpha.shader.h"

namespace h3d::shader {

class VertexColorAlpha : public hxsl::Shader {
    QV_CLASS(VertexColorAlpha, hxsl::Shader)
    QV_SHADER_h3d__shader__VertexColorAlpha
};

}  // namespace h3d::shader
