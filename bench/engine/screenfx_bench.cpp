// The screen passes' hot path: 1,000 full-screen copies per frame into a 64x64 target on a real
// (software) context, each linking its shader list, filling and uploading the buffers and drawing
// the quad. Reports the time and the GL calls per draw, with one copy drawn again and again and
// with two copies (two shader lists over one program) taking turns.
#include <benchmark/benchmark.h>

#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Copy.h"
#include "h3d/pass/CopyShader.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace screenfx_bench {

using namespace h3d;

namespace {

constexpr int kDraws = 1000;

struct Scene {
    rt::Ref<impl::GlDriver> driver;
    rt::Ref<Engine> engine;
    rt::Ref<mat::Texture> target;
    rt::Ref<pass::Copy> a, b;

    Scene() {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<impl::GlDriver>();
        engine = rt::create<Engine>(driver, 64, 64);
        engine->init();
        target = rt::create<mat::Texture>(64, 64, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
        a = rt::create<pass::Copy>();
        b = rt::create<pass::Copy>();
        a->copyShader().texture = mat::Texture::fromColor(0x336699);
        b->copyShader().texture = mat::Texture::fromColor(0x996633);
    }

    void frame(bool alternate) {
        engine->pushTarget(target);
        for (int i = 0; i < kDraws; i++) (alternate && (i & 1) ? b : a)->render();
        engine->popTarget();
        sdl::GL::finish();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void run(benchmark::State& state, bool alternate) {
    Scene& s = scene();
    s.frame(alternate);  // programs linked and compiled before timing
    long calls;
    {
        sdl::GLTrace trace;
        trace.setLogging(false);
        s.frame(alternate);
        calls = trace.calls();
    }
    for (auto _ : state) s.frame(alternate);
    state.counters["gl_calls_per_draw"] = double(calls) / kDraws;
    state.counters["us_per_draw"] =
        benchmark::Counter(double(kDraws), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScreenFxSameList(benchmark::State& state) { run(state, false); }
void BM_ScreenFxAlternatingLists(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_ScreenFxSameList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenFxAlternatingLists)->Unit(benchmark::kMillisecond);

}  // namespace screenfx_bench
