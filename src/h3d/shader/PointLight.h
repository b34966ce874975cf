// A point light's attenuated contribution to the gathered light (PointLight.hxsl).
#pragma once

#include "h3d/shader/PointLight.shader.h"

namespace h3d::shader {

class PointLight : public hxsl::Shader {
    QV_CLASS(PointLight, hxsl::Shader)
    QV_SHADER_h3d__shader__PointLight
};

}  // namespace h3d::shader
