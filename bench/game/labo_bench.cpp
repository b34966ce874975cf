// A frame of the laboratory battle in the sample "Labo" (present): the hero and three allies, six
// robots wandering, the electric floor live with its arcs, five of Rariza's bolts with their
// sparkles (target: under 0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/Entity.h"
#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "ent/l/projectiles/RarizaBolt.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "rt/Array.h"

namespace labo_bench {
namespace {

void BM_LaboBattleFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("labo_bench", db.c_str(), "Labo", 1, 10.5, 12);
    g.state->currentTime = 1;
    for (const char* k : {"Deza", "Vadid", "Rariza"}) g.state->addTeam(rt::String(k));
    g.logic->setLevel(rt::String("Labo"), rt::String());
    for (int i = 0; i < 600 && !g.level; i++) g.update(1);
    hxd::Math::seedRandom(7);
    auto robots = rt::create<rt::Array>();
    for (auto& e : g.entities)
        if (e->kind.tag == ent::EntityKind::EMob) robots->items.push_back(rt::Value(e));
    auto data = rt::create<rt::Anon>();
    data->set(rt::String("light"), rt::Value(true));
    data->set(rt::String("electric"), rt::Value(true));
    auto zones = rt::create<rt::Array>();
    for (int x : {1, 14}) {
        auto z = rt::create<rt::Anon>();
        z->set(rt::String("x"), rt::Value(x));
        z->set(rt::String("y"), rt::Value(5));
        zones->items.push_back(rt::Value(z));
    }
    data->set(rt::String("zoneElectric"), rt::Value(zones));
    g.scriptData = rt::Value(data);
    g.switchLaboMode(true, rt::Value(robots), false);
    auto ia = g.laboModeIA;
    if (!ia) return st.SkipWithError("no battle");
    rt::Ref<ent::l::Ally> rariza;
    for (auto& a : ia->allies)
        if (a->is("Rariza")) rariza = a;
    // The robots wander (no action runs), the bars stay below full, the floor stays live.
    std::vector<rt::Ref<ent::l::projectiles::RarizaBolt>> bolts;
    auto refill = [&] {
        for (auto& b : bolts)
            if (b->isRemoved() || b->cpt > 50) b->remove();
        bolts.erase(std::remove_if(bolts.begin(), bolts.end(), [](auto& b) { return b->isRemoved(); }), bolts.end());
        while (rariza && bolts.size() < 5)
            bolts.push_back(rt::create<ent::l::projectiles::RarizaBolt>(0, rariza, nullptr, 9.0, 10.0, 1.1 + 0.25 * double(bolts.size())));
    };
    size_t fighters = ia->fighters.size(), mobs = ia->monsters.size();
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        for (auto& f : ia->fighters) f->timeBattle = 100;
        for (auto& m : ia->monsters) m->life = 1000;
        ia->timeElectric = -10;
        ia->lock = 0;
        // Arcs end as the scene draws them; the bench draws nothing, so they go here.
        if (ia->arcElectrics.size() > 8) {
            for (auto& a : ia->arcElectrics) a->remove();
            ia->arcElectrics.clear();
        }
        refill();
        bench_game::setClock();
        g.update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["fighters"] = double(fighters);
    st.counters["robots"] = double(mobs);
    st.counters["bolts"] = double(bolts.size());
    st.counters["live"] = double(ia->currentElectric);
    g.switchLaboMode(false);
}
BENCHMARK(BM_LaboBattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace labo_bench
