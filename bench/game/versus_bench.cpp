// The versus match: one frame of the game's update in the pyramid of the sample content, in the
// second phase (the opponent's aura rising), both fighters moving, the hero's fireball in flight
// with its trail and light, the bars and the announcer (target: under 0.5 ms). The scene is drawn
// between the timed updates (the models' animations advance as it is drawn), not timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_game.h"
#include "ent/Npc.h"
#include "ent/sf/Effects.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "game/Game.h"
#include "h3d/Engine.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "ui/UI.h"

namespace versus_bench {
namespace {

void draw(Game& g) {
    auto* engine = h3d::Engine::CURRENT.get();
    engine->begin();
    g.render(*engine);
    engine->end();
}

void frame(Game& g) {
    bench_game::setClock();
    g.update(1);
    draw(g);
}

logic::StreetFighter* match(Game& g) {
    if (!g.ui) return nullptr;
    for (auto& w : g.ui->windows)
        if (auto* sf = dynamic_cast<logic::StreetFighter*>(w.get())) return sf;
    return nullptr;
}

// The match as the pyramid's script starts it (the prophet steps back as the opponent, the street
// camera, the match), in its second phase, run until the round is under way.
logic::StreetFighter* startMatch(Game& g) {
    if (auto* m = match(g)) return m;
    g.logic->setFlag(rt::String("phase2"));
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (dynamic_cast<ent::Npc*>(e.get())) e->remove();
    rt::create<ent::sf::Prophet>(46.0, 47.25, 12.0);
    g.scroll->setScrollCamera(rt::String("StreetCamera"), nullptr);
    rt::create<logic::StreetFighter>(false, nullptr);
    for (int i = 0; i < 600; i++) {
        frame(g);
        auto* m = match(g);
        if (m && m->hero && m->hero->state != ent::sf::State::Sleep && g.ui && !g.ui->isPaused()) break;
        if (g.ui && g.ui->isPaused()) g.ui->togglePause();
    }
    return match(g);
}

void BM_VersusMatchFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database");
    Game& g = bench_game::game("versus_bench", db.c_str(), "Pyramid", 2, 40.5, 47.5);
    hxd::Math::seedRandom(9);
    auto* m = startMatch(g);
    if (!m || !m->hero || !m->mob) return st.SkipWithError("the match did not start");
    int n = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        // Neither side falls; a fireball every second, the hero walking in between.
        m->hero->life = m->hero->maxLife;
        m->mob->life = m->mob->maxLife;
        m->counter.value = 99.9;
        if (++n % 60 == 0 && m->hero->state == ent::sf::State::Stand)
            rt::create<ent::sf::Hadoken>(m->hero.get(), m->mob.get(), m->hero->sprite->x + 0.8, m->hero->sprite->y);
        bench_game::setClock();
        g.update(1);
        st.PauseTiming();
        cost.drawn(g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["entities"] = double(g.entities.size());
    st.counters["phase"] = m->phase;
}
BENCHMARK(BM_VersusMatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace versus_bench
