// The present's world map: one frame of its life over a 64 × 60 map: its cloud groups (about 120
// clouds), its 25 birds and the crater's smoke (its particles counted), with the story between
// the acts so that the crater smokes; the frame's draw counted as the game draws it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_game.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/PWorldMap.h"

namespace worldmap_bench {
namespace {

// The sample's own world map (its database, its layers, its script), so that the bench cannot fall
// out of step with them; null without the sample content.
Game* game() {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return nullptr;
    return &bench_game::game("worldmap_bench", db.c_str(), "WorldMap", 1, 30, 30, [](Game& g) {
        g.state->heroFlags = 1 << 3;  // between the acts: the crater smokes
        g.canSave = true;
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        // The smoke at its steady state.
        if (auto* l = dynamic_cast<map::PWorldMap*>(g.level.get()))
            for (int i = 0; i < 400; i++) l->update(1);
    });
}

void BM_WorldMapFrame(benchmark::State& st) {
    Game* game = worldmap_bench::game();
    if (!game) {
        st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
        return;
    }
    Game& g = *game;
    auto* l = dynamic_cast<map::PWorldMap*>(g.level.get());
    if (!l) {
        st.SkipWithError("the world map is not a map.PWorldMap");
        return;
    }
    hxd::Math::seedRandom(3);
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    size_t clouds = 0, parts = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        l->update(1);
        for (auto& b : l->birds) b->update(1);
        g.event->update(1);
        clouds = 0;
        for (auto& group : l->clouds) clouds += group.size();
        parts = l->parts.size();
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["clouds"] = double(clouds);
    st.counters["birds"] = double(l->birds.size());
    st.counters["smoke"] = double(parts);
}
BENCHMARK(BM_WorldMapFrame);

}  // namespace
}  // namespace worldmap_bench
