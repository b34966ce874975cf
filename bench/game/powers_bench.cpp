// The allies' powers in a frame: Vadid's six rings of level 1 (400 dust pixels each, every ring
// testing every fighter) and 11 ice bolts with their snow trails striking among 200 fighters
// (target: under 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_game.h"
#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/z/Mob.h"
#include "ent/z/fx/AllyFx.h"
#include "ent/z/fx/VadidPower.h"
#include "ent/z/projectiles/RarizaBolt.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "hxd/Timer.h"

namespace powers_bench {
namespace {

// The ids ZSlime, Vadid, Rariza and Field are looked up by name in the benchmark below, so
// renaming a row here means renaming it there too.
const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No"},{"id":"Full"}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"ZSlime","name":"ZSlime","life":1000000,"attack":1,"defense":0,"flags":0,"xp":1,"dropKind":2,
   "image":{"file":"past/monsters/slime.png","size":16,"x":0,"y":0}}]},
 {"name":"npc","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Vadid","name":"Vadid"},{"id":"Rariza","name":"Rariza"}]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":1,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

void BM_SixRingsAndElevenBolts(benchmark::State& st) {
    Game& g = bench_game::game("powers_bench", kDatabase, "Field", 1, 2.5, 2.5);
    g.mode = Game::TopDown;
    // 200 fighters on a 20 × 10 grid around the rings and the bolts' path.
    std::vector<rt::Ref<ent::z::Mob>> mobs;
    // The remainder gives the column and the integer division the row, 1.5 apart: fighter 47 is in
    // column 7, row 2, at (20.5, 13). The grid ends at (38.5, 23.5).
    for (int i = 0; i < 200; i++) {
        auto m = ent::z::Mob::create(rt::String("ZSlime"), 10 + (i % 20) * 1.5, 10 + (i / 20) * 1.5);
        m->life = 1000000;
        mobs.push_back(m);
    }
    auto vadid = ent::z::fx::makeFigure("Vadid", 25, 17);
    auto rariza = ent::z::fx::makeFigure("Rariza", 10, 17);
    std::vector<rt::Ref<ent::z::projectiles::RarizaBolt>> bolts;
    rt::Ref<ent::z::fx::VadidPower> power;
    auto fill = [&] {
        power = rt::create<ent::z::fx::VadidPower>();
        // The powerFx2D calls pass three numbers alone, so the game, level and figure are set on
        // the power before them.
        power->game = &g;
        power->level = 1;
        power->vadid = vadid;
        power->powerFx2D(1.3, 25, 17);
        // The step 1.2566 is about a fifth of a full turn in radians, so the five rings sit evenly
        // on a circle of radius 3 around the first: k = 1 lands near (25.93, 19.85).
        for (int k = 0; k < 5; k++) power->powerFx2D(0.8, 25 + 3 * std::cos(k * 1.2566), 17 + 3 * std::sin(k * 1.2566));
        bolts.clear();
        // Eleven bolts leave the same point, their last argument running from -1.75 to 1.75.
        for (int i = -5; i <= 5; i++) bolts.push_back(rt::create<ent::z::projectiles::RarizaBolt>(1, rariza, 10.0, 17.0, i * 0.35));
    };
    auto drain = [&] {
        auto live = [&] {
            for (auto& r : power->rings)
                if (!r->ended) return true;
            for (auto& b : bolts)
                if (!b->isRemoved()) return true;
            return false;
        };
        // The cap of 3000 steps ends the drain even if a ring or bolt never finishes.
        for (int i = 0; i < 3000 && live(); i++) {
            g.event->update(1);
            for (auto& b : bolts)
                if (!b->isRemoved()) b->update(1);
        }
        // Restored after the last strikes, not before, so that the next set meets fighters in the
        // same state as the one before.
        for (auto& m : mobs) {
            m->set_freezeFactor(1);
            m->life = 1000000;
        }
    };
    fill();
    int steps = 0;
    for (auto _ : st) {
        bench_game::setClock();
        // Rings get no update call of their own here, unlike the bolts, which are stepped by hand.
        g.event->update(1);
        for (auto& b : bolts)
            if (!b->isRemoved()) b->update(1);
        // The rings strike while they grow: a fresh set every 30 steps, outside the timing.
        if (++steps == 30) {
            st.PauseTiming();
            // Draining comes first, because fill replaces the power and bolts that drain watches.
            drain();
            fill();
            steps = 0;
            st.ResumeTiming();
        }
    }
    // Written by hand: it must follow the fighter loop's bound.
    st.counters["fighters"] = 200;
}
BENCHMARK(BM_SixRingsAndElevenBolts);

}  // namespace
}  // namespace powers_bench
