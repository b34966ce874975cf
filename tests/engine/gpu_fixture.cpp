/*
 * Brings a GL context, driver and engine up before each test and down after it, and supplies the
 * helpers the tests draw with. SetUp leaves the engine inside an open frame, so a test can use
 * driver and engine at once. input and makeShader build a program from finished GLSL text, and
 * drawTexturedQuad takes such a program through the whole path: target, clear, pass, shader,
 * parameters and textures, buffer, draw, capture. The driver keeps current state between calls, so
 * that order matters.
 */
#include "gpu_fixture.h"

#include <SDL.h>

#include "h3d/Buffer.h"
#include "h3d/Vector.h"
#include "h3d/mat/Pass.h"
#include "rt/Error.h"

namespace gputest {


rt::Ref<hxsl::ShaderVar> input(int id, const char* name, int size) {
    hxsl::Type t = size == 1 ? hxsl::Type(hxsl::TypeKind::TFloat) : hxsl::Type::tvec(size, hxsl::VecType::VFloat);
    return hxsl::ShaderVar::make(id, name, t, hxsl::VarKind::Input);
}

rt::Ref<h3d::impl::RuntimeShader> makeShader(std::vector<rt::Ref<hxsl::ShaderVar>> inputs, std::string vertex,
                                              std::string fragment, int tex2D, int texCube) {
    static int nextId = 1000000;  // clear of the ids the shader cache hands out
    auto stage = [](bool isVertex, const std::string& body) {
        auto d = rt::create<hxsl::RuntimeShaderData>();
        d->vertex = isVertex;
        d->data = rt::create<hxsl::ShaderTree>();
        d->code = rt::String("#version 100\nprecision mediump float;\n" + body);
        return d;
    };
    auto s = rt::create<hxsl::RuntimeShader>();
    s->id = nextId++;
    s->vertex = stage(true, vertex);
    // The declared inputs, in this order, are what the driver packs a vertex from: sizes 3, 3 and
    // 2 give a stride of 8 floats.
    s->vertex->data->vars = std::move(inputs);
    s->fragment = stage(false, fragment);
    s->fragment->textures2DCount = tex2D;
    s->fragment->texturesCubeCount = texCube;
    return s;
}

// Only rt::Error is caught; other exceptions go on to the test framework. An error with an empty
// message looks the same as none.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "";
}

rt::Ref<hxd::Pixels> GpuTest::drawTexturedQuad(const rt::Ref<h3d::mat::Texture>& tex, std::array<float, 4> tint) {
    using namespace h3d;
    auto s = makeShader({input(1, "position", 3), input(2, "normal", 3), input(3, "uv", 2)}, R"(
attribute vec3 position;
attribute vec3 normal;
attribute vec2 uv;
varying vec2 v;
void main() { v = uv; gl_Position = vec4(position + normal * 0.0, 1.0); }
)",
                        R"(
uniform sampler2D fragmentTextures[1];
uniform vec4 fragmentParams[1];
varying vec2 v;
void main() { gl_FragColor = texture2D(fragmentTextures[0], v) * fragmentParams[0]; }
)",
                        1);
    s->fragment->paramsSize = 1;
    tex->set_filter(mat::Filter::Nearest);
    // v = 0 at the bottom, so the texture's bottom row (stored first) shows there.
    const float quad[] = {-1, -1, 0, 0, 0, 1, 0, 0, 1, -1, 0, 0, 0, 1, 1, 0,
                          -1, 1,  0, 0, 0, 1, 0, 1, 1, 1,  0, 0, 0, 1, 1, 1};
    auto vb = Buffer::ofFloats(quad, 8, {BufferFlag::Quads});
    auto target = rt::create<mat::Texture>(16, 16, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
    driver->setRenderTarget(target.get());
    auto black = rt::create<Vector>(0, 0, 0, 1);
    driver->clear(black.get(), 1.0, std::nullopt);
    auto pass = rt::create<mat::Pass>(rt::String("default"));
    pass->set_culling(mat::Face::None);
    driver->selectMaterial(pass.get());
    driver->selectShader(s.get());
    shader::Buffers bufs;
    bufs.fragment.params = {tint[0], tint[1], tint[2], tint[3]};
    bufs.fragment.tex = {tex};
    driver->uploadShaderBuffers(bufs, 1);
    driver->uploadShaderBuffers(bufs, 2);
    driver->selectBuffer(vb.get());
    // Quad indexes run six to every four vertices, so a buffer starting at vertex 8 of its pool
    // starts at index 8 / 4 * 6 = 12. The 2 is the number of triangles.
    driver->draw(engine->mem->quadIndexes->ibuf, vb->position / 4 * 6, 2);
    driver->setRenderTarget(nullptr);
    auto out = target->capturePixels();
    target->dispose();
    return out;
}

void GpuTest::SetUp() {
    sdl::GL::makeOffscreenContext();
    driver = rt::create<h3d::impl::GlDriver>();
    engine = rt::create<h3d::Engine>(driver, 64, 64);
    engine->init();
    // On failure this returns from SetUp and the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(engine->ready);
    // The driver's tests see its state from a fresh context: no background clear in the frame.
    engine->backgroundColor = std::nullopt;
    engine->begin();
}

void GpuTest::TearDown() {
    if (engine) engine->dispose();
    h3d::Engine::CURRENT = nullptr;
    // glGetError returns and clears one flag per call, hence the loop.
    while (glGetError() != GL_NO_ERROR) {
    }
    SDL_TLSCleanup();  // SDL's per-thread error text of this (non-SDL) thread
}

}  // namespace gputest
