// Vadid's shockwave in platform mode among 200 fighters: one frame of the 2D wave (its ring
// growing and striking, 250 debris pixels) and of the 3D wave (its model striking, 150 particles
// bouncing on the level), each wave made again outside the timing once it has struck
// (target: under 0.5 ms a frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_game.h"
#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/p/Mob.h"
#include "ent/p/fx/AllyPowers.h"
#include "ent/z/fx/AllyFx.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "map/Level.h"

namespace platform_allies_bench {
namespace {

// The 3D ridge is flat: one height layer of ground cells (a 3D level refuses to build without one).
std::string heightLayer() {
    // 64 x 24 cells of 1 as 16-bit words, in Base64: "AQABAAEA" holds three of them.
    std::string cells;
    for (int i = 0; i < 64 * 24 / 3; i++) cells += "AQABAAEA";
    return R"({"name":"height","data":{"file":"futur/maps/foreland.png","size":16,"stride":8,"data":")" + cells +
           R"("}})";
}

std::string database(int time) {
    return std::string(R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"PRat","name":"Rat","life":1000000,"attack":1,"defense":0,"flags":0,"xp":1}]},
 {"name":"npc","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Vadid","name":"Vadid"}]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Ridge","names":"Ridge","kind":1,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[)") + (time == 2 ? heightLayer() : "") +
           R"(],"level":"Ridge","time":)" +
           std::to_string(time) + R"(,"width":64,"height":24,
   "flags":0,"backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";
}

void run(benchmark::State& st, int time, const char* tag) {
    std::string db = database(time);
    Game& g = bench_game::game(tag, db.c_str(), "Ridge", time, 8.5, 19.9);
    std::vector<rt::Ref<ent::p::Mob>> mobs;
    for (int i = 0; i < 200; i++) {
        auto m = ent::p::Mob::create(rt::String("PRat"), rt::Value(), 12 + (i % 20) * 2.0, 8 + (i / 20) * 1.2);
        if (!m) continue;
        m->life = 1000000;
        mobs.push_back(m);
    }
    auto vadid = ent::z::fx::makeFigure("Vadid", 32, 18);
    rt::Ref<ent::p::fx::VadidPower> power;
    std::shared_ptr<ent::p::fx::VadidWave> wave;
    auto fill = [&] {
        power = rt::create<ent::p::fx::VadidPower>();
        power->game = &g;
        power->level = 1;
        power->vadid = vadid;
        wave = time == 2 ? power->powerFx3D(1.5, 32, 18) : power->powerFx2D(1.0, 32, 18);
    };
    auto drain = [&] {
        // Without a drawn scene the model's animation does not run on: the wave is ended here.
        if (wave) wave->end();
        for (int i = 0; i < 3; i++) g.event->update(1);
        for (auto& m : mobs) m->life = 1000000;
    };
    fill();
    int steps = 0;
    for (auto _ : st) {
        bench_game::setClock();
        g.event->update(1);
        if (++steps == 30) {
            st.PauseTiming();
            drain();
            fill();
            steps = 0;
            st.ResumeTiming();
        }
    }
    drain();
    st.counters["fighters"] = double(mobs.size());
    st.counters["pieces"] = time == 2 ? 150 : 250;
}

void BM_VadidWave2D(benchmark::State& st) { run(st, 0, "platform_allies_bench_2d"); }
void BM_VadidWave3D(benchmark::State& st) { run(st, 2, "platform_allies_bench_3d"); }
BENCHMARK(BM_VadidWave2D);
BENCHMARK(BM_VadidWave3D);

}  // namespace
}  // namespace platform_allies_bench
