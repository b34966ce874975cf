// A directional light's contribution to the gathered light (DirLight.hxsl).
#pragma once

#include "h3d/shader/DirLight.shader.h"

namespace h3d::shader {

class DirLight : public hxsl::Shader {
    QV_CLASS(DirLight, hxsl::Shader)
    QV_SHADER_h3d__shader__DirLight
};

}  // namespace h3d::shader
