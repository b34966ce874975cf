#include "gpu_fixture.h"

#include <SDL.h>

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

void GpuTest::SetUp() {
    sdl::GL::makeOffscreenContext();
    driver = rt::create<h3d::impl::GlDriver>();
    engine = rt::create<h3d::Engine>(driver, 64, 64);
    engine->init();
    ASSERT_TRUE(engine->ready);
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
