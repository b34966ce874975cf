// Applies the gathered light over the ambient floor; one per light system (AmbientLight.hxsl).
#pragma once

#include "h3d/shader/AmbientLight.shader.h"

namespace h3d::shader {

class AmbientLight : public hxsl::Shader {
    QV_CLASS(AmbientLight, hxsl::Shader)
    QV_SHADER_h3d__shader__AmbientLight
};

}  // namespace h3d::shader
