// The present's world map: one frame of its life over a 64 × 60 map: its cloud groups (about 120
// clouds), its 25 birds and the crater's smoke (its particles counted), with the story between
// the acts so that the crater smokes; the frame's draw counted as the game draws it.
#include <benchmark/benchmark.h>

#include "bench_game.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/PWorldMap.h"

namespace worldmap_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"WBird","name":"Bird","life":1,"attack":0,"flags":1}]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},
 {"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"WorldMap","names":"World map","kind":2,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"WorldMap","time":1,"width":64,"height":60,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

Game& game() {
    return bench_game::game("worldmap_bench", kDatabase, "WorldMap", 1, 30, 30, [](Game& g) {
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
    Game& g = game();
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
