// The bosses' projectiles: one frame of Reno's fight at its busiest (the master with his seven
// spheres updated twice, from the entity list and from him, and three bolts snaking across the
// battle area), and one frame of Jabba's grid wave (eight meteors climbing, hanging and falling)
// with fifty breath particles flying, landing and spreading. Each projectile tests the hero; the
// hero stands out of their reach.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/z/Mob.h"
#include "ent/z/monsters/Reno.h"
#include "ent/z/projectiles/JabbaShots.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Game.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "rt/Error.h"
#include "game/State.h"

namespace bosses_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"},{"name":"image","typeStr":"14"}],"lines":[
  {"id":"ZReno","name":"Reno","life":20,"attack":3,"defense":1,"flags":2,"xp":50,"image":{"file":"present/chars/reno.png","size":16,"x":0,"y":0}}]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Hall","names":"Hall","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Hall","time":1,"width":26,"height":20,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[{"x":2,"y":2,"width":22,"height":16,"action":[20]}]}]}],"customTypes":[]})";

Game& game() { return bench_game::game("bosses_bench", kDatabase, "Hall", 1, 1.5, 1.5); }

struct Fight {
    rt::Ref<ent::z::monsters::Reno> reno;
    std::vector<rt::Ref<ent::z::projectiles::RenoBolt>> bolts;
};

Fight& fight() {
    static Fight* f = nullptr;
    if (f) return *f;
    Game& g = game();
    f = new Fight();
    hxd::Math::seedRandom(3);
    f->reno = rt::create<ent::z::monsters::Reno>(rt::String("ZReno"), 13, 4, std::optional<bool>());
    f->reno->phase = 1;
    f->reno->scriptLock = false;
    for (int i = 0; i < 7; i++)
        f->reno->bolts.push_back(rt::create<ent::z::projectiles::RenoSphere>(f->reno->area, rt::Ref<ent::Entity>(f->reno), 5, i * 2 * M_PI / 7));
    for (auto& s : f->reno->bolts) s->canMove = true;
    g.hero->sprite->set_x(1.5);
    g.hero->sprite->set_y(1.5);
    return *f;
}

// A bolt snaking from the Reno's side of the area, renewed when it ends.
rt::Ref<ent::z::projectiles::RenoBolt> bolt(Fight& f, int i) {
    f.reno->sprite->dir = 9;
    return rt::create<ent::z::projectiles::RenoBolt>(rt::Ref<ent::Entity>(f.reno), 1, 11.0 + 2 * i, 4.0, double(i - 1));
}

void BM_RenoSevenSpheresThreeBolts(benchmark::State& st) {
    Game& g = game();
    Fight& f = fight();
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    // Reno stays hidden in his teleport: only the spheres and bolts move.
    f.reno->state = ent::z::MobState(ent::z::MobState::Tp);
    f.reno->sprite->set_visible(false);
    while (f.bolts.size() < 3) f.bolts.push_back(bolt(f, int(f.bolts.size())));
    size_t renewed = 0;
    for (auto _ : st) {
        for (auto& s : f.reno->bolts) s->update(1);  // from the entity list
        f.reno->updateState(1);                       // and from the boss
        for (size_t i = 0; i < f.bolts.size(); i++) {
            auto& b = f.bolts[i];
            if (!b->isRemoved()) b->update(1);
            if (b->isRemoved() || b->time > 150) {
                if (!b->isRemoved()) b->remove();
                b = bolt(f, int(i));
                renewed++;
            }
        }
        g.hero->life = 1000;
    }
    st.counters["spheres"] = double(f.reno->bolts.size());
    st.counters["renewed/frame"] = benchmark::Counter(double(renewed) / double(st.iterations()));
}
BENCHMARK(BM_RenoSevenSpheresThreeBolts)->Unit(benchmark::kMicrosecond);

struct Lake {
    std::vector<rt::Ref<ent::z::projectiles::JabbaMeteor>> meteors;
    std::vector<rt::Ref<ent::z::projectiles::JabbaBreathe>> breath;
    size_t made = 0;
};

// The projectiles are models of the futur period: made (and run) with the state in that period,
// over the hall's flat ground.
rt::Ref<ent::z::projectiles::JabbaMeteor> meteor(Lake& l, int i) {
    auto m = rt::create<ent::z::projectiles::JabbaMeteor>(rt::Ref<ent::Entity>(fight().reno), 5.0 * i, 13.0, 4.0, 6.0 + 2 * i, 12.0);
    m->sprite->set_z(3);
    l.made++;
    return m;
}

rt::Ref<ent::z::projectiles::JabbaBreathe> breath(Lake& l) {
    double a = M_PI / 2 + hxd::Math::srand(0.8);
    auto v = rt::create<h3d::Vector>(std::cos(a), std::sin(a), hxd::Math::srand(0.25));
    l.made++;
    return rt::create<ent::z::projectiles::JabbaBreathe>(v, rt::Ref<ent::Entity>(fight().reno), 13.0, 6.0, 2.0);
}

void BM_JabbaGridWaveFiftyBreaths(benchmark::State& st) {
    Game& g = game();
    fight();
    auto savedTime = g.state->currentTime;
    g.state->currentTime = 2;
    static Lake* lake = nullptr;
    try {
        if (!lake) {
            lake = new Lake();
            for (int i = 0; i < 8; i++) lake->meteors.push_back(meteor(*lake, i));
            for (int i = 0; i < 50; i++) lake->breath.push_back(breath(*lake));
        }
    } catch (rt::Error& e) {
        g.state->currentTime = savedTime;
        st.SkipWithError(e.message().utf8().c_str());
        return;
    }
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    size_t renewed = 0;
    for (auto _ : st) {
        for (size_t i = 0; i < lake->meteors.size(); i++) {
            auto& m = lake->meteors[i];
            if (!m->isRemoved()) m->update(1);
            if (m->isRemoved()) {
                m = meteor(*lake, int(i));
                renewed++;
            }
        }
        for (auto& b : lake->breath) {
            if (!b->isRemoved()) b->update(1);
            if (b->isRemoved()) {
                b = breath(*lake);
                renewed++;
            }
        }
        g.hero->life = 1000;
    }
    g.state->currentTime = savedTime;
    st.counters["renewed/frame"] = benchmark::Counter(double(renewed) / double(st.iterations()));
}
BENCHMARK(BM_JabbaGridWaveFiftyBreaths)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bosses_bench
