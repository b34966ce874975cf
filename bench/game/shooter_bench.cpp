// The shoot-em-up: one frame of the sample level "Shooter" (futur) with 5 rows of 8 monsters
// swaying and following their targets, 200 monster bullets in flight and its 4 clouds: the level's
// update (rows, clouds), every entity's update and the game's queue.
#include <benchmark/benchmark.h>

#include <numbers>
#include <vector>

#include "bench_game.h"
#include "ent/s/Mob.h"
#include "ent/s/projectiles/Bullets.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/ShootLevel3d.h"

namespace shooter_bench {
namespace {

void BM_ShooterFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("shooter_bench", db.c_str(), "Shooter", 2, -1, -1);
    auto* l = dynamic_cast<map::ShootLevel3d*>(g.level.get());
    if (!l || !g.hero) return st.SkipWithError("the level is not a map.ShootLevel3d");
    hxd::Math::seedRandom(5);
    std::vector<rt::Ref<ent::s::Mob>> mobs;
    for (int r = 0; r < 5; r++) {
        l->openRow();
        for (int i = 0; i < 8; i++) {
            auto m = ent::s::Mob::create(rt::String("SPumpkin"), std::nullopt, l->minX() + 1 + i * 1.8, l->oy + r * l->dh);
            m->set_state(ent::s::MobState::Stand);
            m->target = ent::s::Pt{m->sprite->x, m->sprite->y, 0};
            mobs.push_back(m);
        }
    }
    l->updateRows();
    std::vector<rt::Ref<ent::s::projectiles::SmallBullet>> bullets;
    for (int i = 0; i < 200; i++)
        bullets.push_back(rt::create<ent::s::projectiles::SmallBullet>(mobs[size_t(i % 40)].get(), 3, l->minX() + (i % 20) * 0.8,
                                                                        -2 + (i / 20) * 0.4, std::numbers::pi / 2, 0));
    g.dt = 1;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        bench_game::setClock();
        for (auto& m : mobs) m->attackDelay = 1e9;  // they sway and follow, not fire
        for (auto& b : bullets) b->cpt = 0;
        l->update(1);
        for (size_t i = 0; i < g.entities.size(); i++) {
            ent::Entity* e = g.entities[i].get();
            if (e != g.hero.get()) e->update(1);
        }
        g.event->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["monsters"] = double(l->getMobCount());
    st.counters["clouds"] = double(l->clouds.size());
    int live = 0;
    for (auto& b : bullets) live += !b->isRemoved();
    st.counters["bullets"] = double(live);
    for (auto& b : bullets) b->remove();
    for (auto& m : mobs) m->remove();
}
BENCHMARK(BM_ShooterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace shooter_bench
