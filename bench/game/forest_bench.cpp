// The forest puzzle in a frame: the sample "SylvesForest" with 4 dragons and 2 evil spirits
// shedding corruption on the ground, 15 flames of a charmed dragon's fan falling and testing every
// creature they touch, among 100 creatures in all (the game's update; target: under 1 ms). Reads
// the content generator's "data.cdb" as the adventure benchmark does (QV_BENCH_SAMPLES or
// "samples-gen" of the working folder). The counter "alive" is the live objects' count after
// leaving the level against before entering it (bullets and particles freed: 0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "ent/z/Mob.h"
#include "ent/z/sylves/SDragon.h"
#include "ent/z/sylves/SEvil.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "logic/Logic.h"

namespace forest_bench {
namespace {

void BM_ForestCorruptionAndFlames(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("forest_bench", db.c_str(), "Forest", 1, -1, -1);
    auto travel = [&](const char* level) {
        g.state->currentTime = 1;
        g.logic->setLevel(rt::String(level), rt::String());
        for (int i = 0; i < 60; i++) {
            bench_game::setClock();
            g.update(1);
        }
    };
    // A plain visit first: the count after it is the one to come back to.
    travel("SylvesForest");
    travel("Forest");
    size_t before = ent::Entity::liveCount();
    travel("SylvesForest");
    hxd::Math::seedRandom(7);
    // The level's 2 dragons and 1 spirit, 2 dragons and 1 spirit more (one of them the charmed
    // one), runners, blockers and bushes up to 100 creatures; the hero out of every column and band.
    using ent::z::Mob;
    using ent::z::sylves::SDragon;
    using ent::z::sylves::SEvil;
    Mob::create(rt::String("SDragon"), 18.5, 9.9);
    rt::Ref<SDragon> charmed(dynamic_cast<SDragon*>(Mob::create(rt::String("SDragon"), 11.5, 9.9).get()));
    auto spirit = Mob::create(rt::String("SEvil"), 20.5, 15.9);
    // The bullets of a kill swarm until the level goes.
    for (int i = 0; i < 8; i++) rt::create<ent::z::sylves::SEvilBullet>(rt::Ref<ent::Entity>(spirit), 20.5, 14.4);
    int n = 0;
    for (auto& e : g.entities) n += dynamic_cast<Mob*>(e.get()) != nullptr;
    const char* kinds[] = {"SBlocker", "ZBush", "SRunner"};
    for (int i = 0; n < 100; i++, n++)
        Mob::create(rt::String(kinds[i % 3]), 2.5 + (i % 9) * 1.0, 1.9 + (i / 9) * 0.5);
    g.hero->sprite->set_x(3.5);
    g.hero->sprite->set_y(21.9);
    auto flames = [&] {
        for (int i = 0; i < 15; i++) charmed->fire(false);
    };
    for (int i = 0; i < 60; i++) {
        bench_game::setClock();
        g.update(1);
    }
    flames();
    int steps = 0;
    size_t particles = 0;
    for (auto _ : st) {
        bench_game::setClock();
        g.update(1);
        // A fresh fan every 30 steps (the flames fall 3 tiles and fade meanwhile).
        if (++steps == 30) {
            st.PauseTiming();
            flames();
            steps = 0;
            particles = 0;
            for (auto& e : g.entities) {
                if (auto* d = dynamic_cast<SDragon*>(e.get())) particles += d->particleCount();
                if (auto* v = dynamic_cast<SEvil*>(e.get())) particles += v->particleCount();
            }
            st.ResumeTiming();
        }
    }
    st.counters["entities"] = double(g.entities.size());
    st.counters["particles"] = double(particles);
    // Leaving the forest frees the flames, bullets and particles with the creatures.
    charmed = nullptr;
    spirit = nullptr;
    travel("Forest");
    st.counters["live_delta"] = double(ent::Entity::liveCount()) - double(before);
}
BENCHMARK(BM_ForestCorruptionAndFlames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace forest_bench
