// Places the corners of particle quads around their centres (ParticleShader.hxsl).
#pragma once

#include "h3d/shader/ParticleShader.shader.h"

namespace h3d::shader {

class ParticleShader : public hxsl::Shader {
    QV_CLASS(ParticleShader, hxsl::Shader)
    QV_SHADER_h3d__shader__ParticleShader
};

}  // namespace h3d::shader
