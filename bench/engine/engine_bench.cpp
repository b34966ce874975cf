// The render engine's frame: an empty frame (begin with the background clear, end) on the GL
// driver over a real (software) context, and a target pushed and popped with nothing drawn.
#include <benchmark/benchmark.h>

#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace engine_bench {

using namespace h3d;

namespace {

struct Fixture {
    rt::Ref<Engine> engine;
    Fixture() {
        sdl::GL::makeOffscreenContext();
        engine = rt::create<Engine>(rt::create<impl::GlDriver>(), 256, 256);
        engine->init();
    }
    ~Fixture() {
        engine->dispose();
        Engine::CURRENT = nullptr;
    }
};

void EmptyFrame(benchmark::State& state) {
    Fixture f;
    auto draw = [](Engine&) {};
    for (auto _ : state) benchmark::DoNotOptimize(f.engine->render(draw));
}
BENCHMARK(EmptyFrame);

void PushPopTarget(benchmark::State& state) {
    Fixture f;
    auto t = rt::create<mat::Texture>(64, 64, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
    for (auto _ : state) {
        f.engine->pushTarget(t);
        f.engine->popTarget();
    }
    t->dispose();
}
BENCHMARK(PushPopTarget);

}  // namespace

}  // namespace engine_bench
