// The script API: binding it with 200 world objects as at a level load (a runner made, its API
// bound, 200 handles bound by name), and 100 characters walking by a_moveTo, one frame of their
// updates.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "bench_game.h"
#include "game/Game.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "rt/Function.h"

namespace script_api_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},{"name":"monster","columns":[],"lines":[]},
 {"name":"npc","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Deza","name":"Deza","sfx":5,"hasPortrait":true,"hideName":false}]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":1,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

// World objects belong to a game.
Game& game() { return bench_game::game("script_api_bench", kDatabase, "Field", 1); }

std::vector<rt::Ref<ent::Entity>> people(int n) {
    std::vector<rt::Ref<ent::Entity>> out;
    for (int i = 0; i < n; i++)
        out.push_back(rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Deza")), 1.0 + i % 20,
                                                 1.0 + i / 20));
    return out;
}

void BindApiAnd200Entities(benchmark::State& st) {
    game();
    auto list = people(200);
    std::vector<rt::String> names;
    for (int i = 0; i < 200; i++) names.push_back(rt::String("p" + std::to_string(i)));
    for (auto _ : st) {
        auto s = rt::create<logic::Script>(rt::String("Bench"), rt::String("extra/script/past/Bench.js"));
        s->load(rt::String(""));
        for (int i = 0; i < 200; i++) s->setEnt(names[size_t(i)], list[size_t(i)]);
        s->dispose();
    }
    for (auto& e : list) e->remove();
}
BENCHMARK(BindApiAnd200Entities)->Unit(benchmark::kMillisecond);

void Walk100ByMoveTo(benchmark::State& st) {
    game();
    auto list = people(100);
    auto s = rt::create<logic::Script>(rt::String("Bench"), rt::String("extra/script/past/Bench.js"));
    s->load(rt::String(""));
    // Each walks across the field and back, a new a_moveTo from the end of the last one, so that
    // every frame of the run is a walking frame (a walk that ends, or is blocked, stops moving).
    std::vector<rt::Ref<logic::ScriptEntity>> handles;
    long arrivals = 0;
    for (size_t i = 0; i < list.size(); i++) {
        auto h = rt::create<logic::ScriptEntity>(list[i], s);
        handles.push_back(h);
        auto toward = std::make_shared<double>(60.0);
        auto again = std::make_shared<std::function<void()>>();
        logic::ScriptEntity* hp = h.get();
        *again = [hp, toward, &arrivals, weak = std::weak_ptr<std::function<void()>>(again)] {
            auto self = weak.lock();
            if (!self) return;
            rt::Value k(rt::varargs([self, toward, &arrivals](std::span<const rt::Value>) {
                arrivals++;
                *toward = *toward > 30 ? 2.0 : 60.0;
                (*self)();
                return rt::Value();
            }));
            rt::Value args[] = {k, rt::Value(*toward), rt::Value(hp->e->sprite->y)};
            hp->a_moveTo(args);
        };
        (*again)();
        // The walk holds its restart; the handle outlives the run.
        h->e->event->waitUntil([again](double) { return false; });
    }
    double x0 = list[0]->sprite->x;
    double travelled = 0;
    for (auto _ : st)
        for (auto& e : list) e->update(1);
    travelled = list[0]->sprite->x - x0;
    st.counters["arrivals"] = double(arrivals);
    st.counters["dx0"] = travelled;
    for (auto& e : list) e->event->clear(true);
    for (auto& e : list) e->remove();
    s->dispose();
}
BENCHMARK(Walk100ByMoveTo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace script_api_bench
