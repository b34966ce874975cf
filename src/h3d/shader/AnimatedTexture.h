// Plays a texture atlas as a cross-faded animation (AnimatedTexture.hxsl).
#pragma once

#include "h3d/shader/AnimatedTexture.shader.h"

namespace h3d::shader {

class AnimatedTexture : public hxsl::Shader {
    QV_CLASS(AnimatedTexture, hxsl::Shader)
    QV_SHADER_h3d__shader__AnimatedTexture
public:
    // A negative totalFrames plays every cell of the atlas.
    void construct(const rt::Ref<h3d::mat::Texture>& texture, double frameDivisionX, double frameDivisionY,
                   double totalFrames = -1, double speed = 1);
};

}  // namespace h3d::shader
