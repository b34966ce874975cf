// The platform monsters: one frame of 200 platform monsters walking to and fro on a 64 × 24
// platform level (each frame's crush test, ground and wall look-ahead, walk, gravity and hazard
// cells) with four lifts shuttling under some of them and 300 shell shards in flight (launched
// again as they end), every entity updated and the frame drawn as the game does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/PlatformLevel.h"

namespace platform_mob_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"PRat","name":"Rat","life":1000000,"attack":1,"defense":0,"flags":0,"xp":1}]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Tunnel","names":"Tunnel","kind":1,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Tunnel","time":0,"width":64,"height":24,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

Game& game() { return bench_game::game("platform_mob_bench", kDatabase, "Tunnel", 0, 8.5, 19.999); }

// A monster that walks until the ground or a wall stops it, then turns round.
class Walker : public ent::p::Mob {
public:
    void construct(const rt::String& kind, double x, double y) { Mob::construct(kind, x, y); }
    void updateState(double dt) override {
        if (!canWalk(0.5)) targetRotation = targetRotation == 0 ? M_PI : 0;
        updatePos(dt);
    }
};

struct Pack {
    std::vector<rt::Ref<ent::p::Mob>> mobs;
    std::vector<rt::Ref<ent::p::projectiles::ShellBolt>> shots;
};

Pack& pack() {
    static Pack* p = nullptr;
    if (p) return *p;
    Game& g = game();
    p = new Pack();
    auto& lv = dynamic_cast<map::PlatformLevel&>(*g.level);
    const int W = 64, H = 24;
    lv.width = W, lv.height = H;
    lv.collideTag = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x == 0 || y == 0 || x == W - 1 || y >= 20) lv.collideTag->cells[size_t(x + y * W)] = map::CollideKind::Full;
    for (int i = 0; i < 4; i++)
        lv.lift.push_back(rt::create<ent::p::objects::Lift>(4 + 14 * i, 17, 3, 4 + 14 * i, 17, 12 + 14 * i, 17, 2.0, 0.5));
    for (int i = 0; i < 200; i++) {
        double y = i % 4 == 0 ? 16.999 : 19.999;  // a quarter start on the lifts' line
        p->mobs.push_back(rt::create<Walker>(rt::String("PRat"), 2.5 + (i % 58), y));
    }
    p->shots.resize(300);
    return *p;
}

void BM_PlatformFrame200WalkingMonsters300ShotsFourLifts(benchmark::State& st) {
    Game& g = game();
    Pack& p = pack();
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    size_t launched = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        // 300 shards alive, in rows above the walkers.
        for (auto& s : p.shots)
            if (!s || s->isRemoved()) {
                s = rt::create<ent::p::projectiles::ShellBolt>(p.mobs[launched % p.mobs.size()].get(), 3.0,
                                                               2.5 + double(launched % 12), 0.0);
                launched++;
            }
        g.keys->down.xAxis = 0;
        auto list = g.entities;
        for (auto& e : list) e->update(1);
        g.event->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["entities"] = double(g.entities.size());
    st.counters["launched"] = double(launched) / double(st.iterations());
}
BENCHMARK(BM_PlatformFrame200WalkingMonsters300ShotsFourLifts);

}  // namespace
}  // namespace platform_mob_bench
