// The world map in 3D at its busiest: the futur's "WorldMap" from the start of the third act's
// chapter, the hero at the crossroads of its two roads, where the view takes in both hills and most
// of the map under its 20 cloud groups (about 150 cloud models) and 50 bird models: the whole game's
// frame, update and draw as the game draws it. Of the places tried (the west hill, the north road,
// the east hill) none drew more calls, and none as many triangles.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_game.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "map/WorldMap3d.h"

namespace worldmap3d_bench {
namespace {

void BM_WorldMap3dBusiestFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    // The same clouds and birds from one run to the next: the map makes them as it starts.
    hxd::Math::seedRandom(5);
    Game& g = bench_game::game("worldmap3d_bench", db.c_str(), Step::Act3);
    auto* l = dynamic_cast<map::WorldMap3d*>(g.level.get());
    if (!l || !g.hero) return st.SkipWithError("the level is not a map.WorldMap3d with a hero");
    hxd::Math::seedRandom(5);
    g.hero->sprite->set_x(20.5);
    g.hero->sprite->set_y(15.5);
    for (int i = 0; i < 30; i++) bench_game::updateFrame(g);
    bench_game::FrameCost cost("worldmap3d");
    cost.wholeFrames(st, g);
    size_t clouds = 0;
    for (auto& group : l->clouds) clouds += group.size();
    st.counters["clouds"] = double(clouds);
    st.counters["birds"] = double(l->birds.size());
    // The cloud and bird models out of view, which the frame skips.
    int culled = 0;
    for (auto& e : g.entities)
        if (auto* s = dynamic_cast<Sprite3d*>(e->sprite.get()); s && s->obj && s->obj->get_cullSelf()) culled++;
    st.counters["culled"] = double(culled);
}
// Two seconds of the clouds' drift: a frame draws in milliseconds, while the timed update takes a
// fraction of one.
BENCHMARK(BM_WorldMap3dBusiestFrame)->Iterations(bench_main::iterations(120));

}  // namespace
}  // namespace worldmap3d_bench
