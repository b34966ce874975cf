// The base 2D shader of quads batched into one draw (Batch2d.hxsl): Base2d's arithmetic with the
// per-sprite values carried by the vertices.
#pragma once

#include "h3d/shader/Batch2d.shader.h"

namespace h3d::shader {

class Batch2d : public hxsl::Shader {
    QV_CLASS(Batch2d, hxsl::Shader)
    QV_SHADER_h3d__shader__Batch2d
};

}  // namespace h3d::shader
