// Test fixture of the GPU driver: a real GL ES context on an offscreen SDL window (Mesa's software
// renderer), a GL driver and a small engine over it, and hand-written GLSL programs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxsl/RuntimeShader.h"

namespace gputest {

// A vertex input of `size` floats (1 is a float, more a vector).
rt::Ref<hxsl::ShaderVar> input(int id, const char* name, int size);

// A run-time shader of the given vertex inputs whose stages' text is already written: each body
// after "#version 100" and a precision line (GLSL ES 1.00, valid on ES 2 and ES 3 contexts).
// Ids are unique per call.
rt::Ref<h3d::impl::RuntimeShader> makeShader(std::vector<rt::Ref<hxsl::ShaderVar>> inputs, std::string vertex,
                                              std::string fragment, int tex2D = 0, int texCube = 0);

// The message of the runtime error f raises, or "" when it raises none.
std::string errorOf(const std::function<void()>& f);

class GpuTest : public ::testing::Test {
protected:
    rt::Ref<h3d::impl::GlDriver> driver;
    rt::Ref<h3d::Engine> engine;

    void SetUp() override;
    void TearDown() override;
    // A full-screen quad of tex (nearest sampling) times tint drawn into a new 16x16 target over
    // black, captured bottom row first: read from the top, the texture shows as given.
    rt::Ref<hxd::Pixels> drawTexturedQuad(const rt::Ref<h3d::mat::Texture>& tex,
                                          std::array<float, 4> tint = {1, 1, 1, 1});
    // Calls to GL made by f, as text.
    template <class F>
    std::vector<std::string> record(F f) {
        sdl::GLTrace trace;
        f();
        return trace.take();
    }
};

}  // namespace gputest
