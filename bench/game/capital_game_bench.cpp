// The card game of chance at its busiest: the dealer's game in the past capital, opened as the
// script opens it, every pair found by the keys' picks (the window's `play`) and the last pair
// judged, so that the eight cards of the pairs glow in turn before the window closes: the whole
// game's frame, update and draw as the game draws it, with the capital under the window.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_game.h"
#include "game/Game.h"
#include "hxd/Math.h"
#include "ui/CapitalGame.h"
#include "ui/UI.h"

namespace capital_game_bench {
namespace {

void BM_CardGameOfChanceBusiestFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("capital_game_bench", db.c_str(), Step::Capital);
    if (!g.ui) return st.SkipWithError("no game window layer");
    hxd::Math::seedRandom(5);
    auto w = rt::create<ui::CapitalGame>(true);
    // The pairs picked by identity, each turn judged before the next (the last one's glow begins).
    for (int id = 1; id <= 4; id++) {
        std::vector<int> at;
        for (int i = 0; i < 9; i++)
            if (w->board[size_t(i)]->id == id) at.push_back(i);
        if (at.size() != 2) return st.SkipWithError("the deal holds no four pairs");
        w->play(at[0]);
        w->play(at[1]);
        for (int f = 0; f < 200 && (w->lock || !w->played.empty()) && id < 4; f++) bench_game::updateFrame(g);
    }
    // The last turn's cards turn over (about 20 frames) and are judged half a second later: the
    // judgement counts the fourth pair, and the pairs start glowing within a quarter of a second.
    for (int f = 0; f < 200 && w->win != 4; f++) bench_game::updateFrame(g);
    if (w->win != 4 || w->isRemoved()) return st.SkipWithError("the game was not won");
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    cost.wholeFrames(st, g);
    st.counters["pairs"] = double(w->win);
    // The window closes two seconds after the win: the game back in the capital for a later run.
    for (int f = 0; f < 300 && !w->isRemoved(); f++) bench_game::updateFrame(g);
}
// The glows: each lasts about 16 frames, the last starting within 15 frames of the judgement.
BENCHMARK(BM_CardGameOfChanceBusiestFrame)->Iterations(bench_main::iterations(30));

}  // namespace
}  // namespace capital_game_bench
