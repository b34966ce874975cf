// The base shader of every mesh pass: positions, normal, colour and specular values (BaseMesh.hxsl).
#pragma once

#include "h3d/shader/BaseMesh.shader.h"

namespace h3d::shader {

class BaseMesh : public hxsl::Shader {
    QV_CLASS(BaseMesh, hxsl::Shader)
    QV_SHADER_h3d__shader__BaseMesh
};

}  // namespace h3d::shader
