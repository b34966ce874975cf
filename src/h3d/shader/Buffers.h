// The packed shader inputs of one draw, per stage: globals and parameters as vec4 arrays (four
// floats each) and the textures, 2D ones first, then cube ones. Sized from a linked program, grown
// (never shrunk) when a pass reuses them for a larger one, and filled by the shader manager.
#pragma once

#include <vector>

#include "h3d/mat/Texture.h"

namespace hxsl {
class RuntimeShader;
class RuntimeShaderData;
}  // namespace hxsl

namespace h3d::shader {

struct ShaderBuffers {
    std::vector<float> globals;
    std::vector<float> params;
    std::vector<rt::Ref<mat::Texture>> tex;

    ShaderBuffers() = default;
    // Four floats per global and per parameter vector, one empty slot per texture, all zero.
    explicit ShaderBuffers(const hxsl::RuntimeShaderData& s);
    // Replaces each array shorter than the stage needs by a zeroed one of that size; the old values
    // are not kept (every draw refills them) and longer arrays stay as they are.
    void grow(const hxsl::RuntimeShaderData& s);
};

struct Buffers {
    ShaderBuffers vertex, fragment;

    Buffers() = default;
    explicit Buffers(const hxsl::RuntimeShader& s);
    void grow(const hxsl::RuntimeShader& s);
};

}  // namespace h3d::shader
