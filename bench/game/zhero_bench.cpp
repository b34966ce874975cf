// The top-down hero: one frame of its update (state machine, movement with the level's collision,
// the context action asked of 500 entities), and one sword swing, 21 angles of 8 points, tested
// against 500 entities around it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "bench_game.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "rt/MainLoop.h"

namespace zhero_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No"}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[],"lines":[]},{"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Yard","names":"Yard","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Yard","time":0,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"triggers":[]}]}],"customTypes":[]})";

// A game in the open level "Yard" with the hero at (32, 32) and 500 entities on a ring of cells
// around it; made once.
Game& game() {
    return bench_game::game("zhero_bench", kDatabase, "Yard", 0, 32, 32, [](Game&) {
        for (int i = 0; i < 500; i++) {
            double a = i * 0.7, r = 1 + (i % 12) * 1.5;
            rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 32 + r * std::cos(a),
                                    32 + r * std::sin(a));
        }
    });
}

void setClock() {
    hxd::Timer::tmod = 1;
    hxd::Timer::deltaT = 1.0 / 60;
}

// One step of the hero walking back and forth.
void BM_HeroFrame(benchmark::State& st) {
    Game& g = game();
    auto& h = dynamic_cast<ent::z::Hero&>(*g.hero);
    int n = 0;
    for (auto _ : st) {
        setClock();
        g.dt = 1;
        g.keys->down.xAxis = (n++ / 30) % 2 ? 1 : -1;
        h.update(1);
    }
    g.keys->down.xAxis = 0;
    st.counters["entities"] = double(g.entities.size());
}
BENCHMARK(BM_HeroFrame);

// One whole sweep of the sword (all its samples in one step, as when the attack animation has no
// frames yet) against the 500 entities.
void BM_Swing500(benchmark::State& st) {
    Game& g = game();
    auto& h = dynamic_cast<ent::z::Hero&>(*g.hero);
    h.setDir(6);
    for (auto _ : st) {
        setClock();
        h.state.kind = ent::z::HeroState::Attack;
        h.weaponAttack();
        h.event->update(1);
        st.PauseTiming();
        h.event->clear(true);
        h.state.kind = ent::z::HeroState::Stand;
        st.ResumeTiming();
    }
}
BENCHMARK(BM_Swing500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zhero_bench
