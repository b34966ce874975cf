// The GL driver's hot path: 10,000 small quads per frame, each with its pass state, parameters and
// texture, drawn through the driver into a render target on a real (software) context. Reports
// the GL calls per frame and the time, with the state cache and with it forgotten before each quad.
#include <benchmark/benchmark.h>

#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/impl/RenderContext.h"
#include "h3d/Vector.h"
#include "hxsl/RuntimeShader.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace gpu_bench {

using namespace h3d;
using namespace h3d::mat;

namespace {

constexpr int kQuads = 10000;

rt::Ref<impl::RuntimeShader> makeShader(int id, const char* tint) {
    // Stages whose text is already written (kept GLSL is what the driver compiles).
    auto stage = [](bool vertex, const std::string& body) {
        auto d = rt::create<hxsl::RuntimeShaderData>();
        d->vertex = vertex;
        d->data = rt::create<hxsl::ShaderTree>();
        d->code = rt::String("#version 100\nprecision mediump float;\n" + body);
        return d;
    };
    auto s = rt::create<hxsl::RuntimeShader>();
    s->id = id;
    s->vertex = stage(true, "attribute vec3 position; attribute vec3 normal; attribute vec2 uv; varying vec2 t;\n"
                            "void main() { t = uv + normal.xy * 0.0; gl_Position = vec4(position, 1.0); }\n");
    for (auto [vid, name, n] : {std::tuple{1, "position", 3}, {2, "normal", 3}, {3, "uv", 2}})
        s->vertex->data->vars.push_back(hxsl::ShaderVar::make(vid, name, hxsl::Type::tvec(n, hxsl::VecType::VFloat), hxsl::VarKind::Input));
    s->fragment = stage(false, std::string("uniform sampler2D fragmentTextures[1]; uniform vec4 fragmentParams[1]; varying vec2 t;\n"
                                           "void main() { gl_FragColor = texture2D(fragmentTextures[0], t) * fragmentParams[0] * ") +
                                   tint + "; }\n");
    s->fragment->paramsSize = 1;
    s->fragment->textures2DCount = 1;
    return s;
}

struct Scene {
    rt::Ref<impl::GlDriver> driver;
    rt::Ref<Engine> engine;
    rt::Ref<Texture> target;
    std::vector<rt::Ref<Buffer>> quads;
    std::vector<rt::Ref<Pass>> passes;
    std::vector<rt::Ref<impl::RuntimeShader>> shaders;
    std::vector<shader::Buffers> params;

    Scene() {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<impl::GlDriver>();
        engine = rt::create<Engine>(driver, 256, 256);
        engine->init();
        target = rt::create<Texture>(256, 256, std::initializer_list<TextureFlags>{TextureFlags::Target});
        // Quads of 4 by 4 pixels over the target, all in one managed pool.
        for (int i = 0; i < kQuads; i++) {
            float x = -1 + (i % 64) / 32.0f, y = -1 + (i / 64 % 64) / 32.0f, d = 1 / 32.0f;
            const float v[] = {x, y, 0, 0, 0, 1, 0, 0, x + d, y, 0, 0, 0, 1, 1, 0, x, y + d, 0, 0, 0, 1, 0, 1, x + d, y + d, 0, 0, 0, 1, 1, 1};
            quads.push_back(Buffer::ofFloats(v, 8, {BufferFlag::Managed, BufferFlag::Quads}));
        }
        for (int i = 0; i < 4; i++) {
            auto p = rt::create<Pass>(rt::String("default"));
            p->set_culling(Face::None);
            if (i & 1) p->blend(Blend::SrcAlpha, Blend::OneMinusSrcAlpha);
            if (i & 2) p->depth(false, Compare::LessEqual);
            passes.push_back(p);
        }
        shaders = {makeShader(1, "1.0"), makeShader(2, "0.5")};
        auto a = Texture::fromColor(0xFF8040), b = Texture::genChecker(8);
        for (int i = 0; i < 16; i++) {
            shader::Buffers p;
            p.fragment.params = {i / 16.0f, 1, 1, 1};
            p.fragment.tex = {i & 1 ? a : b};
            params.push_back(std::move(p));
        }
    }

    // One frame: shaders switch every 1,000 quads, passes every 100, textures and parameters
    // every 50; every quad uploads its parameters and draws.
    void frame(bool cached) {
        engine->begin();
        driver->setRenderTarget(target.get());
        auto black = rt::create<Vector>(0, 0, 0, 1);
        driver->clear(black.get(), 1.0, std::nullopt);
        impl::IndexBuffer idx = engine->mem->quadIndexes->ibuf;
        for (int i = 0; i < kQuads; i++) {
            if (!cached) driver->resetStateCache();
            auto& p = params[size_t(i / 50 % 16)];
            if (driver->selectShader(shaders[size_t(i / 1000 % 2)].get())) driver->uploadShaderBuffers(p, 0);
            driver->uploadShaderBuffers(p, 1);
            driver->uploadShaderBuffers(p, 2);
            driver->selectMaterial(passes[size_t(i / 100 % 4)].get());
            Buffer* q = quads[size_t(i)].get();
            driver->selectBuffer(q);
            driver->draw(idx, q->position / 4 * 6, 2);
        }
        driver->setRenderTarget(nullptr);
        sdl::GL::finish();
        engine->end();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void runFrames(benchmark::State& state, bool cached) {
    Scene& s = scene();
    long calls;
    {
        sdl::GLTrace trace;
        trace.setLogging(false);
        s.frame(cached);
        calls = trace.calls();
    }
    for (auto _ : state) s.frame(cached);
    state.counters["gl_calls_per_frame"] = double(calls);
    state.counters["quads_per_frame"] = kQuads;
}

void BM_GpuQuadsCached(benchmark::State& state) { runFrames(state, true); }
void BM_GpuQuadsWithoutCache(benchmark::State& state) { runFrames(state, false); }

// The driver alone: the same frame's calls going to a table that does nothing, so the figure is
// the driver's own cost and not the software renderer's.
void runDriverOnly(benchmark::State& state, bool cached) {
    Scene& s = scene();
    sdl::GLTrace trace;
    trace.setLogging(false);
    sdl::GLTable& t = trace.inner();
    t.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
    t.Uniform4fv = [](GLint, GLsizei, const GLfloat*) {};
    t.Clear = [](GLbitfield) {};
    t.Finish = [] {};
    for (auto _ : state) s.frame(cached);
    state.counters["gl_calls_per_frame"] = double(trace.calls()) / double(state.iterations());
}

void BM_GpuDriverOnlyCached(benchmark::State& state) { runDriverOnly(state, true); }
void BM_GpuDriverOnlyWithoutCache(benchmark::State& state) { runDriverOnly(state, false); }

// The render-target cache over one frame: begin, then the four targets a frame of filters asks
// for. Reused: the same sizes as last frame (no texture made, no GL call). Changing: every other
// frame asks for other sizes, so each request frees a texture and makes a new one.
void runTargetFrames(benchmark::State& state, bool changing) {
    Scene& s = scene();
    auto ctx = rt::create<impl::RenderContext>();
    impl::TextureCache& cache = *ctx->textures;
    static const rt::String names[] = {rt::String("depth"), rt::String("normal"), rt::String("blur"), rt::String("glow")};
    int frame = 0;
    for (auto _ : state) {
        int grow = changing ? (frame++ & 1) : 0;
        cache.begin();
        for (int i = 0; i < 4; i++) benchmark::DoNotOptimize(cache.allocTarget(names[i], 64 << grow, 64 >> (i & 1), i == 0));
        benchmark::DoNotOptimize(cache.getNamed(names[3]));
    }
    cache.dispose();
    (void)s;
}

void BM_TargetCacheReused(benchmark::State& state) { runTargetFrames(state, false); }
void BM_TargetCacheChanging(benchmark::State& state) { runTargetFrames(state, true); }

}  // namespace

BENCHMARK(BM_TargetCacheReused);
BENCHMARK(BM_TargetCacheChanging)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GpuQuadsCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuQuadsWithoutCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuDriverOnlyCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuDriverOnlyWithoutCache)->Unit(benchmark::kMillisecond);

}  // namespace gpu_bench
