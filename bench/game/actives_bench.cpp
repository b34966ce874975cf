// Interactive objects: one frame of 200 objects with their particles: 100 volcanoes smoking (each
// plume already full, about 50 smoke puffs) and 100 objects bursting with lava (about 500 drops
// each), every object taking one update step.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_game.h"
#include "ent/active/Active.h"
#include "game/Game.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"

namespace actives_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[],"lines":[]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Volcano","name":"Volcano",
   "image":{"file":"extra/actives/volcano.png","size":16,"x":0,"y":0,"width":2,"height":2}}]},
 {"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Yard","names":"Yard","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Yard","time":1,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

Game& game() { return bench_game::game("actives_bench", kDatabase, "Yard", 1); }

// The 200 objects, made once; taken out of the game's list so that only this benchmark runs them.
std::vector<rt::Ref<ent::active::Active>>& objects() {
    static std::vector<rt::Ref<ent::active::Active>>* list = nullptr;
    if (list) return *list;
    game();
    hxd::Math::seedRandom(5);
    list = new std::vector<rt::Ref<ent::active::Active>>();
    for (int i = 0; i < 200; i++) {
        auto a = ent::active::Active::create(rt::String("Volcano"), rt::Value(), 2.5 + (i % 20) * 3, 4.9999 + (i / 20) * 5);
        a->scriptSpecial(rt::String("persist"), rt::Value(false), nullptr);
        if (i % 2)
            a->activate(true);
        else
            a->scriptSpecial(rt::String("explode"), rt::Value(), nullptr);
        a->remove();
        list->push_back(a);
    }
    return *list;
}

void BM_ActiveObjectsFrame200(benchmark::State& st) {
    Game& g = game();
    auto& list = objects();
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    for (auto _ : st)
        for (auto& a : list) a->update(1);
    st.counters["objects"] = double(list.size());
}
BENCHMARK(BM_ActiveObjectsFrame200);

}  // namespace
}  // namespace actives_bench
