// A 2D frame of 100 filtered nodes (16 x 16 bitmaps on a 256 x 256 screen) on the GL driver over a
// real (software) context: the CPU time per frame and the GL calls and draw calls per frame, for a
// colour matrix (one pass per node) and a glow (two copies and a two-direction blur per node).
// The "DriverOnly" runs make draws and clears do nothing, so that the time is the engine's and
// the driver's own rather than the software rasteriser's.
#include <benchmark/benchmark.h>

#include <vector>

#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/filter/ColorMatrix.h"
#include "h2d/filter/Glow.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/impl/GlDriver.h"
#include "sdl/GL.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_filter_bench {

namespace {

enum class Kind { ColorMatrix, Glow };

void run(benchmark::State& state, Kind kind, bool driverOnly) {
    sdl::GL::makeOffscreenContext();
    auto engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 256, 256);
    engine->init();
    {
        sdl::GLTrace trace;
        trace.setLogging(false);
        if (driverOnly) {
            sdl::GLTable& t = trace.inner();
            t.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
            t.Clear = [](GLbitfield) {};
            t.Finish = [] {};
        }
        auto scene = rt::create<h2d::Scene>();
        auto grey = rt::create<h3d::Matrix>();
        grey->identity();
        for (int i = 0; i < 100; i++) {
            auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFF8040, 16, 16), scene);
            b->setPos(i % 10 * 25 + 4, i / 10 * 25 + 4);
            if (kind == Kind::Glow)
                b->set_filter(rt::create<h2d::filter::Glow>(0xFFFFFF, 1.0, 1, 1, 1.0));
            else
                b->set_filter(rt::create<h2d::filter::ColorMatrix>(grey));
        }
        auto frame = [&] {
            engine->render([&](h3d::Engine& e) { scene->render(e); });
            sdl::GL::finish();
        };
        frame();  // links the programs and makes the targets outside the measure
        long before = trace.calls();
        int draws = 0;
        for (auto _ : state) {
            frame();
            draws = engine->drawCalls;
        }
        double frames = double(state.iterations());
        state.counters["gl_calls_per_frame"] = double(trace.calls() - before) / frames;
        state.counters["draw_calls_per_frame"] = draws;
        state.counters["filtered_nodes"] = 100;
        scene->dispose();
    }
    engine->dispose();
    h3d::Engine::CURRENT = nullptr;
}

void Filtered100ColorMatrix(benchmark::State& s) { run(s, Kind::ColorMatrix, false); }
void Filtered100Glow(benchmark::State& s) { run(s, Kind::Glow, false); }
void Filtered100ColorMatrixDriverOnly(benchmark::State& s) { run(s, Kind::ColorMatrix, true); }
void Filtered100GlowDriverOnly(benchmark::State& s) { run(s, Kind::Glow, true); }

}  // namespace

BENCHMARK(Filtered100ColorMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(Filtered100Glow)->Unit(benchmark::kMillisecond);
BENCHMARK(Filtered100ColorMatrixDriverOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Filtered100GlowDriverOnly)->Unit(benchmark::kMillisecond);

}  // namespace scene2d_filter_bench
