// The tactics powers' busiest frame: Vadid's six shockwaves of a level-1 landing (a ring of scale
// 1.3 and five of 0.8, 250 dust particles each in the past era: 1,500) and the nine fires of a
// napalm, stepped on the game's queue in the sample camp. A fresh set is made every 15 frames,
// outside the timing, so every timed frame moves the whole burst. Clearing the queue ends the
// old set's updates, so its sprites are taken off the level too: left there, each set would add
// its rings, dust and fires to every later frame's drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_game.h"
#include "ent/t/Ally.h"
#include "ent/t/Mob.h"
#include "ent/t/Projectile.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "map/Level.h"

namespace tactics_powers_bench {
namespace {

void spawn(Game& g, ent::t::Ally& vadid, ent::t::Mob& magus, const rt::Ref<ent::Entity>& spot) {
    vadid.vadidFx(1.3, 8.5, 8);
    for (int k = 0; k < 5; k++) vadid.vadidFx(0.8, 8.5 + 2 * (k - 2) * 0.5, 8 + (k % 2 ? 2 : -2));
    auto p = rt::create<ent::t::Projectile>(spot, rt::Ref<ent::t::Fighter>(&magus), nullptr, magus.sprite->x, magus.sprite->y, 0.0);
    p->napalm(rt::Ref<ent::t::Fighter>(&magus), nullptr, true, 8.5, 9);
    (void)g;
}

void BM_VadidShockwavesAndFires(benchmark::State& st) {
    std::string db = bench_game::sampleDatabase();
    if (db.empty()) {
        st.SkipWithError("no sample database");
        return;
    }
    Game& g = bench_game::game("tactics_powers_bench", db.c_str(), "TacticsCamp", 0, 8.5, 12);
    auto vadid = rt::create<ent::t::Ally>(rt::String("Vadid"), 8.5, 9.0);
    vadid->size = 16;
    auto magus = rt::create<ent::t::Mob>(rt::String("TMagi"), 12.5, 5.0);
    auto spot = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 8.5, 9.0);
    spot->remove();
    auto* root = g.level->root2d.get();
    std::vector<rt::Ref<h2d::Sprite>> before = root->children;
    auto removeSet = [&] {
        g.event->clear(true);
        std::vector<rt::Ref<h2d::Sprite>> now = root->children;
        for (auto& c : now)
            if (std::find(before.begin(), before.end(), c) == before.end()) c->remove();
    };
    int frame = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        if (frame++ % 15 == 0) {
            st.PauseTiming();
            removeSet();
            spawn(g, *vadid, *magus, spot);
            st.ResumeTiming();
        }
        bench_game::setClock();
        g.event->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    removeSet();
    vadid->remove();
    magus->remove();
}
BENCHMARK(BM_VadidShockwavesAndFires)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tactics_powers_bench
