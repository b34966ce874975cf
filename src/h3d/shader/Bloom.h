// The bright pass of the bloom filter (Bloom.hxsl).
#pragma once

#include "h3d/shader/Bloom.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace h3d::shader {

class Bloom : public h3d::shader::ScreenShader {
    QV_CLASS(Bloom, h3d::shader::ScreenShader)
    QV_SHADER_h3d__shader__Bloom
};

}  // namespace h3d::shader
