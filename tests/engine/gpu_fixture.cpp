#include "gpu_fixture.h"

#include <SDL.h>

namespace gputest {

namespace {
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

// One window and context for the whole test program, made again if another test shut SDL down.
void ensureContext() {
    if (window && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() == context) return;
    window = nullptr;
    context = nullptr;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (int major : {3, 2}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("gpu tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        if (context) break;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    ASSERT_NE(context, nullptr) << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
}
}  // namespace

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

void GpuTest::SetUp() {
    ensureContext();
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
}

}  // namespace gputest
