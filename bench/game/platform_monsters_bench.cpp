// The platform monsters' hot path: one frame of 300 monsters of mixed kinds (slimes, rats, fish,
// bats, eye bats, shells, blue shells, woodlice, trolls, eye blobs, totems and fire slimes) on a
// 96 × 24 platform level around the hero, each chasing, probing walls, edges and sight and moving
// as its kind does, every entity updated as the game's frame does (their shots and spores too) and the
// frame drawn.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/PlatformLevel.h"

namespace platform_monsters_bench {
namespace {

const char* KINDS[] = {"PSlimeGreen", "PSlime", "PRat", "PFish", "PBat", "PEyeBat", "PShell", "PBlueShell",
                       "PCloporte", "PTroll", "PEyeBlob", "PTotem", "PFireSlime", "PTinySlime", "PSpore", "PMushroom"};

std::string database() {
    std::string rows;
    for (const char* k : KINDS) {
        if (!rows.empty()) rows += ",";
        // The row's picture, as the sample's: the kinds without platform frames play from it.
        std::string file = std::string(k + 1);
        file[0] = char(std::tolower(file[0]));
        rows += std::string("{\"id\":\"") + k + "\",\"name\":\"" + k +
                "\",\"life\":1000000,\"attack\":1,\"defense\":0,\"flags\":0,\"xp\":1,"
                "\"image\":{\"file\":\"platform/present/monsters/" + file + ".png\",\"size\":16,\"x\":0,\"y\":0}}";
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
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Den","names":"Den","kind":1,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Den","time":0,"width":96,"height":24,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";
}

Game& game() {
    static const std::string db = database();
    return bench_game::game("platform_monsters_bench", db.c_str(), "Den", 0, 48.5, 19.999);
}

std::vector<rt::Ref<ent::p::Mob>>& pack() {
    static std::vector<rt::Ref<ent::p::Mob>>* p = nullptr;
    if (p) return *p;
    Game& g = game();
    p = new std::vector<rt::Ref<ent::p::Mob>>();
    auto& lv = dynamic_cast<map::PlatformLevel&>(*g.level);
    const int W = 96, H = 24;
    lv.width = W, lv.height = H;
    lv.collideTag = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(W * H, map::CollideKind::No);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            bool wall = x == 0 || y <= 1 || x == W - 1 || y >= 20;
            bool block = (x % 12 == 5 || x % 12 == 6) && y >= 8 && y <= 9;  // blocks in the air
            bool step = x % 16 == 9 && y >= 18;                                // steps on the floor
            if (wall || block || step) lv.collideTag->cells[size_t(x + y * W)] = map::CollideKind::Full;
        }
    g.scroll->x = 48, g.scroll->y = 12;
    for (int i = 0; i < 300; i++) {
        const char* k = KINDS[i % 12];
        double x = 2.5 + (i * 7) % 92, y = 19.999;
        if (std::string(k) == "PBat" || std::string(k) == "PEyeBat") y = 6.5;
        if (std::string(k) == "PShell") x = 4.5 + 12 * (i % 7), y = 7.9;  // under a block
        if (std::string(k) == "PFish") y = 14.5;
        p->push_back(ent::p::Mob::create(rt::String(k), rt::Value(), x, y));
    }
    return *p;
}

void BM_PlatformFrame300MonstersChasing(benchmark::State& st) {
    Game& g = game();
    auto& mobs = pack();
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    cost.drawBound = 0;  // 300 monsters in view: more than a level of the game ever shows
    for (auto _ : st) {
        cost.start();
        g.keys->down.xAxis = 0;
        auto list = g.entities;
        for (auto& e : list)
            if (!e->isRemoved()) e->update(1);
        g.event->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
        // Keeps the crowd: whatever died (slimes bursting, spores landing) is counted, not made again.
    }
    cost.report(st);
    int alive = 0;
    for (auto& m : mobs) alive += m->isRemoved() ? 0 : 1;
    st.counters["monsters"] = double(alive);
    st.counters["entities"] = double(g.entities.size());
}
BENCHMARK(BM_PlatformFrame300MonstersChasing);

}  // namespace
}  // namespace platform_monsters_bench
