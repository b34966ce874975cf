// The frame catalogue: cutting the top-down hero's 53-entry list from a sheet already in the
// resource cache (the lookup, then the walk with its transparency tests and sub-tiles), and the
// lookup alone.
#include <benchmark/benchmark.h>

#include "game/frame_sheets.h"

#include "game/FrameCatalogue.h"

namespace frames_bench {

namespace {

// A hero sheet: every row holds frames in its first 64 pixels, then transparent cells.
struct HeroSheet {
    framesheets::Fixture f;
    HeroSheet() {
        framesheets::Sheet s(256, 4096);
        s.fill(0, 0, 64, 4096);
        f.add("present/chars/hero.png", s);
        f.ctx.currentTime = 1;
        FrameCatalogue::load(ent::EntityKind::hero(), 0, f.ctx);  // decodes and caches the sheet
    }
};

}  // namespace

static void FramesCutHero(benchmark::State& st) {
    HeroSheet h;
    size_t anims = 0;
    for (auto _ : st) {
        FrameSet set = FrameCatalogue::load(ent::EntityKind::hero(), 0, h.f.ctx);
        anims = set.size();
        benchmark::DoNotOptimize(set);
    }
    st.counters["animations"] = double(anims);
}
BENCHMARK(FramesCutHero);

static void FramesLookupHero(benchmark::State& st) {
    HeroSheet h;
    for (auto _ : st) {
        auto c = FrameCatalogue::choose(ent::EntityKind::hero(), 0, h.f.ctx);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(FramesLookupHero);

}  // namespace frames_bench
