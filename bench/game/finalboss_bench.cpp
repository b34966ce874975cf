// The final boss's room: one frame of the sample room "ZFinalBoss" at the height of the fight: the
// boss with his three crystals circling and the beams flowing between them, twelve awake robots
// chasing the hero, and the floor signs lit around him (the room's 7 × 7 square, some fading); the
// hero stands outside the field. Every entity and the game's queue are updated as the frame does,
// and the frame is drawn as the game draws it (its draw calls and processor time).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/FighterBase.h"
#include "ent/z/monsters/Bot.h"
#include "ent/z/monsters/Hybrid.h"
#include "ent/z/objects/LightningPlate.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/Level.h"

namespace finalboss_bench {
namespace {

struct Room {
    Game* g = nullptr;
    rt::Ref<ent::z::monsters::Hybrid> boss;
    std::vector<rt::Ref<ent::z::monsters::Bot>> bots;
};

Room* room() {
    static Room* r = nullptr;
    if (r) return r->g == Game::inst.get() ? r : nullptr;
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return nullptr;
    Game& g = bench_game::game("finalboss_bench", db.c_str(), "ZFinalBoss", 2, 12.5, 17.5);
    r = new Room();
    r->g = &g;
    hxd::Math::seedRandom(5);
    for (auto& e : g.entities)
        if (auto* h = dynamic_cast<ent::z::monsters::Hybrid*>(e.get())) r->boss = rt::Ref<ent::z::monsters::Hybrid>(h);
    if (!r->boss) return nullptr;
    r->boss->scriptSpecial(rt::String("initCrystals"), rt::Value(), nullptr);
    r->boss->scriptLock = false;
    for (auto& e : g.entities)
        if (auto* b = dynamic_cast<ent::z::monsters::Bot*>(e.get())) r->bots.push_back(rt::Ref<ent::z::monsters::Bot>(b));
    while (r->bots.size() < 12)
        r->bots.push_back(rt::Ref<ent::z::monsters::Bot>(dynamic_cast<ent::z::monsters::Bot*>(
            ent::z::Mob::create(rt::String(r->bots.size() % 2 ? "ZBot" : "ZBot2"), 3.5 + double(r->bots.size()), 12.5).get())));
    for (auto& b : r->bots) b->activate();
    // Warm up: the crystals spread, the robots wake and chase, the signs light.
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    for (int f = 0; f < 400; f++) {
        g.hero->life = 1000;
        auto list = g.entities;
        for (auto& e : list)
            if (!e->isRemoved()) e->update(1);
        g.event->update(1);
        if (g.level) g.level->update(1);
    }
    return r;
}

void BM_FinalRoomFrameThreeCrystalsTwelveRobotsSigns(benchmark::State& st) {
    Room* r = room();
    if (!r) {
        st.SkipWithError("no sample room");
        return;
    }
    Game& g = *r->g;
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        g.hero->life = 1000;
        // The hero walks to and fro along the south of the hall: signs light and fade.
        g.hero->sprite->set_x(4.5 + double(st.iterations() % 240) / 16);
        auto list = g.entities;
        for (auto& e : list)
            if (!e->isRemoved()) e->update(1);
        g.event->update(1);
        if (g.level) g.level->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    int signs = 0, awake = 0;
    for (auto& e : g.entities) {
        signs += dynamic_cast<ent::z::objects::LightningPlate*>(e.get()) != nullptr;
        if (auto* b = dynamic_cast<ent::z::monsters::Bot*>(e.get())) awake += !b->sleeping;
    }
    st.counters["signs"] = signs;

    st.counters["robots"] = awake;
    st.counters["beams"] = double(r->boss->parts.size());
    st.counters["entities"] = double(g.entities.size());
}
BENCHMARK(BM_FinalRoomFrameThreeCrystalsTwelveRobotsSigns);

}  // namespace
}  // namespace finalboss_bench
