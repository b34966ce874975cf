// The platform mode: one frame of the platform hero walking on a 64 × 24 platform level with three
// sword waves alive and 100 platform fighters standing on the floor (gravity, hazard cells, the
// waves' hit tests over every fighter), each entity updated and the frame drawn as the game does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/projectiles/SlashHero.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"

namespace platform_hero_bench {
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

Game& game() { return bench_game::game("platform_hero_bench", kDatabase, "Tunnel", 0, 8.5, 19.999); }

struct Pack {
    std::vector<rt::Ref<ent::p::Mob>> mobs;
};

Pack& pack() {
    static Pack* p = nullptr;
    if (p) return *p;
    Game& g = game();
    p = new Pack();
    map::Level& lv = *g.level;
    const int W = 64, H = 24;
    lv.width = W, lv.height = H;
    lv.collideTag = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x == 0 || y == 0 || x == W - 1 || y >= 20) lv.collideTag->cells[size_t(x + y * W)] = map::CollideKind::Full;
    for (int i = 0; i < 100; i++) {
        auto m = ent::p::Mob::create(rt::String("PRat"), rt::Value(), 2.5 + (i % 58), 19.999);
        p->mobs.push_back(m);
    }
    return *p;
}

void BM_PlatformFrameHeroThreeWaves100Fighters(benchmark::State& st) {
    Game& g = game();
    pack();
    auto* h = dynamic_cast<ent::p::Hero*>(g.hero.get());
    if (!h) {
        st.SkipWithError("no platform hero");
        return;
    }
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    size_t waves = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        // Three waves alive, launched again as they end.
        while (h->weapons.size() < 3) {
            h->sprite->set_x(30.5);
            h->weapons.push_back(rt::create<ent::p::projectiles::SlashHero>(h, 30.5, 12));  // above the fighters
        }
        g.keys->down.xAxis = 0;
        auto list = g.entities;
        for (auto& e : list) e->update(1);
        g.event->update(1);
        waves += h->weapons.size();
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["entities"] = double(g.entities.size());
    st.counters["waves"] = double(waves) / double(st.iterations());
}
BENCHMARK(BM_PlatformFrameHeroThreeWaves100Fighters);

}  // namespace
}  // namespace platform_hero_bench
