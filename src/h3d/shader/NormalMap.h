// A tangent-space normal map bending the world normal (NormalMap.hxsl).
#pragma once

#include "h3d/shader/NormalMap.shader.h"

namespace h3d::shader {

class NormalMap : public hxsl::Shader {
    QV_CLASS(NormalMap, hxsl::Shader)
    QV_SHADER_h3d__shader__NormalMap
public:
    void construct(rt::Ref<h3d::mat::Texture> tex);
};

}  // namespace h3d::shader
