// The flying final boss's fight: one frame with the boss and its four armour parts over its star
// field, 5 gun robots in formation, 8 amoebas swimming, 4 laser robots firing their beams (each
// tested at 50 points) and 40 star bolts in flight, every entity updated as the game's frame does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/BossRobots.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/p/projectiles/HybridShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/PlatformLevel.h"

namespace platform_bosses_bench {
namespace {

namespace mon = ent::p::monsters;

// Each of these ids gets a row of its own in the monster sheet that database() builds, and the ids
// fight() names itself, such as "SHybrid", must be among them.
const char* KINDS[] = {"SHybrid", "SHybridBot", "SLaserBot", "SArmorCorpse", "SArmorHead", "SArmorChest", "SArmorMouth",
                       "SHybridAmibe"};

// Builds the whole game database as one JSON text: the monster rows come from KINDS, all with the
// same stats, and the life of 1000000 keeps fighters from dying early. The level has no layers and
// an empty collide string, so fight() supplies its grids.
std::string database() {
    std::string rows;
    for (const char* k : KINDS) {
        // The comma goes before each row but the first, which keeps the joined list valid JSON.
        if (!rows.empty()) rows += ",";
        rows += std::string("{\"id\":\"") + k + "\",\"name\":\"" + k +
                "\",\"life\":1000000,\"attack\":1,\"defense\":0,\"flags\":0,\"xp\":1,"
                "\"image\":{\"file\":\"platform/present/monsters/hybridBot.png\",\"size\":16,\"x\":0,\"y\":0}}";
    }
    return std::string(R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[)") +
           rows + R"(]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Sky","names":"Sky","kind":1,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Sky","time":1,"width":44,"height":24,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";
}

// The text is static, so the pointer from c_str() stays valid after this returns and later calls
// don't build it again.
Game& game() {
    static const std::string db = database();
    return bench_game::game("platform_bosses_bench", db.c_str(), "Sky", 1, 6.5, 12);
}

struct Fight {
    rt::Ref<mon::HybridShoot> boss;
    std::vector<rt::Ref<mon::LaserBot>> lasers;
};

// Sets the scene up on the first call and returns the same one afterwards. The benchmark library
// may run the function several times to settle its iteration count, and a second setup would
// double the boss and its escort.
Fight& fight() {
    static Fight* f = nullptr;
    if (f) return *f;
    Game& g = game();
    f = new Fight();
    auto& lv = dynamic_cast<map::PlatformLevel&>(*g.level);
    const int W = 44, H = 24;
    // The size and both grids must agree: 44 x 24 gives 1056 cells in each, all open.
    lv.width = W, lv.height = H;
    lv.collideTag = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    g.scroll->x = 22, g.scroll->y = 12;
    f->boss = rt::create<mon::HybridShoot>(rt::String("SHybrid"), 36, 12);
    for (int i = 0; i < 5; i++) {
        // The five offsets form a wedge: x runs -6, -7, -8, -7, -6 while y runs from -4.8 to 4.8
        // in steps of 2.4.
        auto b = rt::create<mon::HybridBot>(f->boss.get(), -8 + std::abs(i - 2), (i - 2) * 2.4);
        f->boss->bots.push_back(b);
    }
    for (int i = 0; i < 8; i++) {
        auto a = rt::create<mon::HybridAmibe>(f->boss->head.get(), -2 + 0.4 * i, -1);
        a->moving = true;
        f->boss->amibes.push_back(a);
    }
    for (int i = 0; i < 4; i++) {
        auto l = rt::create<mon::LaserBot>(0.0, f->boss.get(), 20 + 3 * i, 6 + 4 * i, 20 + 3 * i, 6 + 4 * i);
        l->set_state(ent::p::MobState::Stand);
        l->set_state(ent::p::MobState::Attack);
        f->lasers.push_back(l);
    }
    return *f;
}

// Removed bolts can still be in the entity list, so they are left out of the count.
int boltsAlive(Game& g) {
    int n = 0;
    for (auto& e : g.entities)
        if (!e->isRemoved() && dynamic_cast<ent::p::projectiles::HybridBolt*>(e.get())) n++;
    return n;
}

void BM_PlatformFlyingBossFrame(benchmark::State& st) {
    Game& g = game();
    auto& f = fight();
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    // Star bolts circling the view's middle, held in their orbit.
    for (int i = boltsAlive(g); i < 40; i++) {
        // Counting from the bolts still alive tops the number up to 40 on a repeated run instead
        // of adding 40 more. The factor 0.157 spreads 40 values over about one full turn, the last
        // being 6.12.
        auto b = rt::create<ent::p::projectiles::HybridBolt>(f.boss.get(), 0, 22, 12, 2.5 + 0.1 * i, i * 0.157, 0);
        b->sleep = 1e9;
    }
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        // The beams keep firing: their time is held.
        for (auto& l : f.lasers) l->time = 60;
        // The loop walks a copy, since an update may add or remove entities; those added during
        // the pass wait for the next frame, and those removed by an earlier update are skipped.
        auto list = g.entities;
        for (auto& e : list)
            if (!e->isRemoved()) e->update(1);
        g.event->update(1);
        // Drawing is kept out of the benchmark's own time, which covers the updates alone.
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["entities"] = double(g.entities.size());
    st.counters["bolts"] = double(boltsAlive(g));
}
BENCHMARK(BM_PlatformFlyingBossFrame);

}  // namespace
}  // namespace platform_bosses_bench
