// Redraws a model pushed out along its normals in one flat colour (Outline.hxsl).
#pragma once

#include "h3d/shader/Outline.shader.h"

namespace h3d::shader {

class Outline : public hxsl::Shader {
    QV_CLASS(Outline, hxsl::Shader)
    QV_SHADER_h3d__shader__Outline
};

}  // namespace h3d::shader
