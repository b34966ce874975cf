// A specular map scaling the specular colour per pixel (SpecularTexture.hxsl).
#pragma once

#include "h3d/shader/SpecularTexture.shader.h"

namespace h3d::shader {

class SpecularTexture : public hxsl::Shader {
    QV_CLASS(SpecularTexture, hxsl::Shader)
    QV_SHADER_h3d__shader__SpecularTexture
public:
    void construct(rt::Ref<h3d::mat::Texture> tex);
};

}  // namespace h3d::shader
