// The slideshows: building the ending's first scene, with the warm-up of its stars of type 0
// (target: under 16 ms), and one frame of 500 specks of dust drifting over the intro.
#include <benchmark/benchmark.h>

#include "bench_game.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "hxd/Timer.h"
#include "rt/Array.h"
#include "ui/Intro.h"

namespace intro_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No"}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[],"lines":[]},{"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Stage","names":"Stage","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Stage","time":0,"width":16,"height":16,"flags":0,
   "backgroundColor":0,"triggers":[]}]}],"customTypes":[]})";

Game& game() { return bench_game::game("intro_bench", kDatabase, "Stage", 0); }

void setClock() {
    hxd::Timer::tmod = 1;
    hxd::Timer::deltaT = 1.0 / 60;
}

rt::Value endingArgs() {
    auto texts = rt::create<rt::Array>(), args = rt::create<rt::Array>();
    for (int i = 0; i < 8; i++) texts->push(rt::Value(rt::String("text")));
    args->push(rt::Value(texts));
    return rt::Value(args);
}

// The ending's construction: its first scene with 300 emissions of two stars each.
void BM_EndingSceneWithStarWarmUp(benchmark::State& st) {
    Game& g = game();
    rt::Value args = endingArgs();
    size_t stars = 0;
    for (auto _ : st) {
        setClock();
        auto s = rt::create<ui::Intro>(args, [] {});
        stars = s->stars.size();
        st.PauseTiming();
        s->dispose();
        g.event->clear(true);
        st.ResumeTiming();
    }
    st.counters["stars"] = double(stars);
}
BENCHMARK(BM_EndingSceneWithStarWarmUp)->Unit(benchmark::kMillisecond);

// One frame of the intro's dust: 500 specks moved, turned and scaled on the game's queue (the
// intro's other callbacks are taken off first).
void BM_DustFrame500(benchmark::State& st) {
    Game& g = game();
    auto s = rt::create<ui::Intro>(rt::Value(), [] {});
    g.event->clear(true);
    s->parts.clear();
    s->setDustFx(500);
    for (auto _ : st) {
        setClock();
        g.event->update(1);
    }
    st.counters["specks"] = double(s->parts.size());
    s->dispose();
    g.event->clear(true);
}
BENCHMARK(BM_DustFrame500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace intro_bench
