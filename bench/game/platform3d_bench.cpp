// The platform level in 3D at its busiest: the futur's "WindvalleyClimb" from the start of its
// chapter (Deza and Vadid in the team), the attack held past the HUD's gauge and let go, the frames
// of Deza's visit (her dash and slash beside the hero): the whole game's frame, update and draw as
// the game draws it. Measured against it (drawCalls, game_cpu_ms on a loaded machine): the hero
// alone at the start, on the rock ledge, by the pit, on the steps and at the east end, 17 to 19 calls
// and about 0.6 ms; Vadid's fall and shockwave, 21 calls and 0.9 ms; Deza's visit, 21 calls and 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_game.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "map/Platform3d.h"
#include "ui/UI.h"

namespace platform3d_bench {
namespace {

using bench_game::key;

// The attack held until the gauge's first level and let go: the ally the HUD shows comes.
void callAlly(Game& g) {
    if (g.ui) g.ui->coolDown = 0;
    key(hxd::EventKind::EKeyDown, 'F');
    for (int i = 0; i < 80; i++) bench_game::updateFrame(g);
    key(hxd::EventKind::EKeyUp, 'F');
}

void BM_Platform3dBusiestFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("platform3d_bench", db.c_str(), Step::WClimb);
    auto* hero = dynamic_cast<ent::p::Hero*>(g.hero.get());
    if (!dynamic_cast<map::Platform3d*>(g.level.get()) || !hero) return st.SkipWithError("the level is not a map.Platform3d with a platform hero");
    hxd::Math::seedRandom(5);
    hero->sprite->set_x(20);
    hero->sprite->set_y(19.99);
    hero->lastLR = 6;
    hero->sprite->set_dir(6);
    // A first visit loads what the ally's act shows; the measured frames are the second's.
    for (int i = 0; i < 30; i++) bench_game::updateFrame(g);
    callAlly(g);
    for (int i = 0; i < 120; i++) bench_game::updateFrame(g);
    callAlly(g);
    bench_game::FrameCost cost("platform3d");
    size_t most = 0;
    cost.wholeFrames(st, g, [&] { most = std::max(most, g.entities.size()); });
    st.counters["entities_max"] = double(most);
    // The visit ends before a later run of the bench calls her again.
    for (int i = 0; i < 120; i++) bench_game::updateFrame(g);
}
// The frames of one visit: she is there for about 40 frames after the release.
BENCHMARK(BM_Platform3dBusiestFrame)->Iterations(bench_main::iterations(40));

}  // namespace
}  // namespace platform3d_bench
