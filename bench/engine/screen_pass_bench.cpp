// Screen passes: 1,000 full-screen effect draws in a frame into a 64x64 target, each linking its
// shader list (cached), filling and uploading its buffers and drawing the quad. With one effect
// throughout, and with two effects taking turns (a change of shader list at every draw). Reports
// the GL calls per draw; the "DriverOnly" runs send the draws and clears to a table that does
// nothing, so their time is the CPU side alone.
#include <benchmark/benchmark.h>

#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/ColorMatrix.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "h3d/pass/Copy.h"
#include "h3d/pass/CopyShader.h"

namespace screen_pass_bench {

using namespace h3d;

namespace {

constexpr int kDraws = 1000;

struct Screen {
    rt::Ref<impl::GlDriver> driver;
    rt::Ref<Engine> engine;
    rt::Ref<mat::Texture> target, source;
    rt::Ref<pass::Copy> copy;
    rt::Ref<pass::ColorMatrix> matrix;

    Screen() {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<impl::GlDriver>();
        engine = rt::create<Engine>(driver, 64, 64);
        engine->init();
        target = rt::create<mat::Texture>(64, 64, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
        source = mat::Texture::fromColor(0x336699);
        copy = rt::create<pass::Copy>();
        copy->copyShader().texture = source;
        matrix = rt::create<pass::ColorMatrix>();
        matrix->matrixShader().texture = source;
    }

    void frame(bool alternate) {
        engine->begin();
        engine->pushTarget(target);
        for (int i = 0; i < kDraws; i++) {
            if (alternate && (i & 1)) matrix->render();
            else copy->render();
        }
        engine->popTarget();
        sdl::GL::finish();
        engine->end();
    }
};

Screen& screen() {
    static Screen s;
    return s;
}

void run(benchmark::State& state, bool alternate, bool driverOnly) {
    Screen& s = screen();
    sdl::GLTrace trace;
    trace.setLogging(false);
    if (driverOnly) {
        sdl::GLTable& t = trace.inner();
        t.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
        t.Clear = [](GLbitfield) {};
        t.Finish = [] {};
    }
    s.frame(alternate);  // links and compiles outside the measure
    long before = trace.calls();
    for (auto _ : state) s.frame(alternate);
    double frames = double(state.iterations());
    state.counters["gl_calls_per_draw"] = double(trace.calls() - before) / frames / kDraws;
    state.counters["us_per_draw"] = benchmark::Counter(double(kDraws) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ScreenPassOneList(benchmark::State& state) { run(state, false, false); }
void BM_ScreenPassAlternating(benchmark::State& state) { run(state, true, false); }
void BM_ScreenPassOneListDriverOnly(benchmark::State& state) { run(state, false, true); }
void BM_ScreenPassAlternatingDriverOnly(benchmark::State& state) { run(state, true, true); }

}  // namespace

BENCHMARK(BM_ScreenPassOneList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenPassAlternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenPassOneListDriverOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenPassAlternatingDriverOnly)->Unit(benchmark::kMillisecond);

}  // namespace screen_pass_bench
