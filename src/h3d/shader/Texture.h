// A mesh texture: multiplied into (or added to) the pixel colour, with an optional alpha cut (Texture.hxsl).
#pragma once

#include "h3d/shader/Texture.shader.h"

namespace h3d::shader {

class Texture : public hxsl::Shader {
    QV_CLASS(Texture, hxsl::Shader)
    QV_SHADER_h3d__shader__Texture
public:
    // The alpha-cut threshold starts at h3d::mat::Defaults::defaultKillAlphaThreshold.
    void construct(rt::Ref<h3d::mat::Texture> tex);
};

}  // namespace h3d::shader
