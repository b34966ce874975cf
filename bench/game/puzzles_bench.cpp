// The puzzles at their busiest: the pipes puzzle that the capital's engineer sets in the past,
// opened as he opens it, its text read by the confirm key, and solved, its 25 pieces flashing: the
// whole game's frame, update and draw as the game draws it, with the capital under the veil.
// Measured against it (drawCalls, triangles): the pipes at play 23 and 1,390; the mosaic at play 23
// and 1,290; the mirrors at play 23 and 1,320, solved 22 and 1,360; the lamps' picture puzzle 22 and
// 1,090; the reveal's pictures 15 and 1,000; the pipes solved 23 and 1,390, the most processor time.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "bench_game.h"
#include "game/Game.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "ui/UI.h"
#include "ui/enigma/Engineer.h"

namespace puzzles_bench {
namespace {

using bench_game::key;

Game* capital(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) {
        st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
        return nullptr;
    }
    return &bench_game::game("puzzles_bench", db.c_str(), Step::Capital);
}

template <class T>
T* window(Game& g) {
    for (auto& w : g.ui->windows)
        if (auto* t = dynamic_cast<T*>(w.get())) return t;
    return nullptr;
}

// The confirm key tapped every tenth frame until `ready` (the text read), 600 frames at most.
bool readUntil(Game& g, const std::function<bool()>& ready) {
    for (int f = 0; f < 600; f++) {
        if (ready()) return true;
        if (f % 10 == 0) key(hxd::EventKind::EKeyDown, 'G');
        if (f % 10 == 2) key(hxd::EventKind::EKeyUp, 'G');
        bench_game::updateFrame(g);
    }
    key(hxd::EventKind::EKeyUp, 'G');
    return ready();
}

// Every swap piece put where the layout wants it.
void arrange(ui::enigma::Engineer& e) {
    auto l = e.layout();
    for (size_t c = 0; c < e.pipes.size(); c++)
        for (size_t o = c + 1; o < e.pipes.size() && e.pipes[c]->id != l.ids[c]; o++)
            if (!l.locked[o] && e.pipes[o]->id == l.ids[c]) e.swap(int32_t(c), int32_t(o));
}

void BM_PuzzleBusiestFrame(benchmark::State& st) {
    Game* g = capital(st);
    if (!g) return;
    hxd::Math::seedRandom(5);
    auto ended = std::make_shared<bool>(false);
    g->logic->enigma(nullptr, rt::String("engineer"), [ended](bool) { *ended = true; });
    auto* p = window<ui::enigma::Engineer>(*g);
    if (!p || !readUntil(*g, [&] { return p->start; })) return st.SkipWithError("the pipes puzzle did not start");
    // Solved as the last swap solves it: every piece in place, each flashing after its delay.
    arrange(*p);
    std::vector<rt::Callback<void()>> flashes;
    for (auto& pipe : p->pipes) flashes.push_back([pipe] { pipe->win(); });
    p->solved(flashes, 0.3);
    // The flashes start within 0.4 s; the report comes 3 s after the solve.
    for (int i = 0; i < 40; i++) bench_game::updateFrame(*g);
    bench_game::FrameCost cost("puzzle");
    for (auto _ : st) {
        cost.start();
        bench_game::updateFrame(*g);
        st.PauseTiming();
        cost.drawn(*g);
        st.ResumeTiming();
    }
    cost.report(st);
    // The report and its reveal played out: the game back in the capital for a later run.
    for (int i = 0; i < 1200 && !*ended; i++) bench_game::updateFrame(*g);
}
// Within the 3 s the solved board stays.
BENCHMARK(BM_PuzzleBusiestFrame)->Iterations(bench_main::iterations(60));

}  // namespace
}  // namespace puzzles_bench
