// Top-down monsters: one frame of 200 rats each taking a chase step towards the hero on a 64 × 64
// level with scattered walls (target choice, line of sight, the move and its push-out, the progress
// check), and the same frame through the monsters' whole update (timers, state step, fighter
// update, contact test).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/z/Mob.h"
#include "bench_game.h"
#include "game/Game.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"
#include "hxd/EngineApi.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "rt/MainLoop.h"

namespace zmob_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"ZRat","name":"Rat","life":3,"attack":1,"defense":0,"flags":0,"xp":1}]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":1,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

// The game, with this file's rows.
Game& game() { return bench_game::game("zmob_bench", kDatabase, "Field", 1); }

// 200 rats on a 64 × 64 level of scattered walls, the hero in the middle; made once.
struct Pack {
    rt::Ref<map::Level> level;
    std::vector<rt::Ref<ent::z::Mob>> mobs;
};

Pack& pack() {
    static Pack* p = nullptr;
    if (p) return *p;
    Game& g = game();
    p = new Pack();
    auto entry = rt::create<rt::Anon>();
    entry->set(rt::String("id"), rt::Value(rt::String("Field")));
    p->level = rt::create<map::Level>(rt::Value(entry), nullptr);
    map::Level& lv = *p->level;
    const int N = 64;
    lv.width = lv.height = N;
    lv.collideTag = rt::create<map::CollideTags>(N * N, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(N * N, map::CollideKind::No);
    hxd::Math::seedRandom(3);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            if (x == 0 || y == 0 || x == N - 1 || y == N - 1 || (hxd::Math::random() < 0.06 && std::abs(x - 32) + std::abs(y - 32) > 2))
                lv.collideTag->cells[size_t(x + y * N)] = map::CollideKind::Full;
    // Made in the game's own level, whose scene their sprites need; run in this one.
    g.hero->sprite->set_x(32.5);
    g.hero->sprite->set_y(32.5);
    for (int i = 0; i < 200; i++) {
        int cx, cy;
        do {
            cx = 1 + int(hxd::Math::random() * (N - 2)), cy = 1 + int(hxd::Math::random() * (N - 2));
        } while (lv.collideTag->cells[size_t(cx + cy * N)] != map::CollideKind::No);
        auto m = ent::z::Mob::create(rt::String("ZRat"), cx + 0.5, cy + 0.5);
        m->remove();  // only this benchmark runs them
        m->forceAggro = true;
        p->mobs.push_back(m);
    }
    return *p;
}

void BM_ChaseStep200(benchmark::State& st) {
    Game& g = game();
    Pack& p = pack();
    auto saved = g.level;
    g.level = p.level;
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    for (auto _ : st)
        for (auto& m : p.mobs) {
            m->moveLock = false;
            m->updateAggro(1);
        }
    g.level = saved;
    st.counters["monsters"] = double(p.mobs.size());
}
BENCHMARK(BM_ChaseStep200);

void BM_MonsterFrame200(benchmark::State& st) {
    Game& g = game();
    Pack& p = pack();
    auto saved = g.level;
    g.level = p.level;
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    for (auto& m : p.mobs) m->set_state(ent::z::MobState::Patrol);
    for (auto _ : st)
        for (auto& m : p.mobs) m->update(1);
    g.level = saved;
}
BENCHMARK(BM_MonsterFrame200);

}  // namespace
}  // namespace zmob_bench
