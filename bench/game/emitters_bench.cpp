// A frame of particle fountains: 10 emitters of about 500 live particles each, every particle
// aged, faded, moved and pulled down once per step, the emitters adding their new ones.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_game.h"
#include "ent/active/Active.h"
#include "ent/active/Particles.h"
#include "game/Game.h"
#include "h3d/parts/Particles.h"
#include "hxd/Timer.h"
#include "rt/Map.h"

namespace emitters_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No"},{"id":"Full"}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[],"lines":[]},{"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Particles","name":"Particles","image":{"file":"extra/actives/lever.png","size":16,"x":0,"y":0}}]},
 {"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":0,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

Game& game() { return bench_game::game("emitters_bench", kDatabase, "Field", 0); }

void BM_Emitters10x500(benchmark::State& st) {
    game();
    hxd::Timer::deltaT = 1.0 / 60;
    std::vector<rt::Ref<ent::active::Particles>> emitters;
    for (int i = 0; i < 10; i++) {
        auto v = rt::create<rt::Anon>();
        v->set(rt::String("emit"), rt::Value(5.4));  // about 93 steps of life: some 500 alive
        auto a = ent::active::Active::create(rt::String("Particles"), rt::Value(v), 4.5 + i * 4, 10.5);
        auto em = rt::Ref<ent::active::Particles>(dynamic_cast<ent::active::Particles*>(a.get()));
        // A 2D level gives no particle group; the motion is the same with one of its own.
        em->parts = rt::create<h3d::parts::Particles>();
        em->scriptSpecial(rt::String("coldStart"), rt::Value(3), [] {});
        emitters.push_back(em);
    }
    for (auto _ : st)
        for (auto& e : emitters) e->update(1);
    int live = 0;
    for (auto& e : emitters) live += e->parts->count;
    st.counters["particles"] = live;
    for (auto& e : emitters) e->remove();
}
BENCHMARK(BM_Emitters10x500);

}  // namespace
}  // namespace emitters_bench
