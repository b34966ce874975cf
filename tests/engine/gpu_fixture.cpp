#include "gpu_fixture.h"

#include <SDL.h>

#include "h3d/Buffer.h"
#include "h3d/Vector.h"
#include "h3d/mat/Pass.h"
#include "rt/Error.h"

namespace gputest {


rt::String GlslStage::writeGlsl(h3d::impl::GlslTarget& target) {
    versionsSeen.push_back(target.version.value_or(0));
    return rt::String("#version 100\nprecision mediump float;\n" + body);
}

h3d::impl::ShaderVar input(int id, const char* name, int size) {
    h3d::impl::ShaderVar v;
    v.id = id;
    v.name = rt::String(name);
    v.type = size == 1 ? h3d::impl::ShaderVar::Type::Float : h3d::impl::ShaderVar::Type::Vec;
    v.size = size;
    return v;
}

rt::Ref<h3d::impl::RuntimeShader> makeShader(std::vector<h3d::impl::ShaderVar> inputs, std::string vertex,
                                              std::string fragment, int tex2D, int texCube) {
    static int nextId = 1;
    auto s = rt::Ref<h3d::impl::RuntimeShader>(new h3d::impl::RuntimeShader());
    s->id = nextId++;
    auto v = rt::Ref<GlslStage>(new GlslStage());
    v->vertex = true;
    v->body = std::move(vertex);
    v->inputs = std::move(inputs);
    auto f = rt::Ref<GlslStage>(new GlslStage());
    f->body = std::move(fragment);
    f->textures2DCount = tex2D;
    f->texturesCubeCount = texCube;
    s->vertex = v;
    s->fragment = f;
    return s;
}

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
    static_cast<GlslStage&>(*s->fragment).paramsSize = 1;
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
    ASSERT_TRUE(engine->ready);
    // The driver's tests see its state from a fresh context: no background clear in the frame.
    engine->backgroundColor = std::nullopt;
    engine->begin();
}

void GpuTest::TearDown() {
    if (engine) engine->dispose();
    h3d::Engine::CURRENT = nullptr;
    while (glGetError() != GL_NO_ERROR) {
    }
    SDL_TLSCleanup();  // SDL's per-thread error text of this (non-SDL) thread
}

}  // namespace gputest
