// The packed shader inputs of one draw, per stage: globals and parameters as vec4 arrays (four
// floats each) and the textures, 2D ones first, then cube ones. Filled by the shader manager.
#pragma once

#include <vector>

#include "h3d/mat/Texture.h"

namespace h3d::shader {

struct ShaderBuffers {
    std::vector<float> globals;
    std::vector<float> params;
    std::vector<rt::Ref<mat::Texture>> tex;
};

struct Buffers {
    ShaderBuffers vertex, fragment;
};

}  // namespace h3d::shader
