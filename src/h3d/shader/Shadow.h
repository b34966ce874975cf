// Darkens what lies behind the shadow map's stored depth (Shadow.hxsl).
#pragma once

#include "h3d/shader/Shadow.shader.h"

namespace h3d::shader {

class Shadow : public hxsl::Shader {
    QV_CLASS(Shadow, hxsl::Shader)
    QV_SHADER_h3d__shader__Shadow
};

}  // namespace h3d::shader
