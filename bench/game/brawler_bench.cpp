// The brawler: one frame of the sample level "PirateHideout" (present) with the hero among 60
// pirates of the five kinds walking, attacking and bumping into each other, 20 boxes and 10 stars
// in flight: every entity's update (the hero's strikes, the monsters' protocol against the hero
// and the boxes, the give-way test) and the game's queue.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_game.h"
#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/Objects.h"
#include "game/Game.h"
#include "hxd/Math.h"

namespace brawler_bench {
namespace {

void BM_BrawlerFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("brawler_bench", db.c_str(), "PirateHideout", 1, 10, 10);
    auto* hero = dynamic_cast<ent::dd::Hero*>(g.hero.get());
    if (!hero) return st.SkipWithError("the hero is not the brawler's");
    hxd::Math::seedRandom(5);
    hero->life = 1 << 30;
    const char* kinds[] = {"BPirateRed", "BPirateBlack", "BPirateLee", "BPirateGirl", "BPirateBig"};
    std::vector<rt::Ref<ent::dd::Mob>> mobs;
    for (int i = 0; i < 60; i++) {
        auto m = ent::dd::Mob::create(rt::String(kinds[i % 5]), 2 + (i % 20) * 1.1, 8.2 + (i / 20) * 1.5);
        m->life = 1 << 30;
        mobs.push_back(m);
    }
    for (int i = 0; i < 20; i++) mobs.push_back(ent::dd::Mob::create(rt::String("BBox"), 3 + i * 1.1, 12.5));
    std::vector<rt::Ref<ent::dd::Shuriken>> stars;
    g.dt = 1;
    int frame = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        bench_game::setClock();
        // The stars fly again from the left edge when they have gone.
        if (frame++ % 60 == 0) {
            for (auto& s : stars) s->remove();
            stars.clear();
            for (int i = 0; i < 10; i++) {
                auto s = rt::create<ent::dd::Shuriken>(1.0, 8.5 + i * 0.4);
                s->face(6);
                stars.push_back(s);
            }
        }
        // The hero punches now and then: his strikes test every fighter.
        if (frame % 15 == 0 && hero->state == ent::dd::State::Stand) {
            hero->attackBounds->set(0.2, -1.0, 0.8, -0.7);
            hero->set_state(ent::dd::State::Attack);
        }
        for (size_t i = 0; i < g.entities.size(); i++) g.entities[i]->update(1);
        g.event->update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    int live = 0;
    for (auto& m : mobs) live += !m->isRemoved();
    st.counters["fighters"] = double(live);
    for (auto& s : stars) s->remove();
    for (auto& m : mobs) m->remove();
}
BENCHMARK(BM_BrawlerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brawler_bench
