// The gem battle (the Devede quest) in the sample village: the move search on a full board, both
// the listing of moves and the pattern test (target: under 20 µs each), and a cascade frame with
// 30 gems exploding and their particles homing (target: under 0.5 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_game.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "ui/vq/Cell.h"
#include "ui/vq/Level.h"
#include "ui/vq/VikingQuest.h"

namespace vquest_bench {
namespace {

using ui::vq::Cell;
using ui::vq::CellType;
using ui::vq::Level;
using ui::vq::VikingQuest;

Game* village() {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return nullptr;
    return &bench_game::game("vquest_bench", db.c_str(), "VikingVillage", 0, 8, 9);
}

VikingQuest& battle() {
    if (VikingQuest::inst) VikingQuest::inst->remove();
    return *rt::create<VikingQuest>(0, [](bool) {}, 4242);
}

// A board whose only move lies along the top row: the pattern test scans it whole.
void noMoveBoard(Level& l) {
    static const char* rows[8] = {"RRYRS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY",
                                  "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            char c = rows[y][x];
            Cell& cell = *l.grid[size_t(x)][size_t(y)];
            cell.t = c == 'R' ? CellType::RedMana : c == 'Y' ? CellType::YellowMana : c == 'G' ? CellType::GreenMana
                   : c == 'B' ? CellType::BlueMana : c == '$' ? CellType::Gold : CellType::Sword;
            cell.freezed = false;
        }
}

void BM_VqGetMoves(benchmark::State& st) {
    if (!village()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    VikingQuest& w = battle();
    noMoveBoard(*w.level);
    size_t n = 0;
    for (auto _ : st) {
        auto m = w.level->getMoves();
        n = m.size();
        benchmark::DoNotOptimize(m);
    }
    st.counters["moves"] = double(n);
    w.remove();
}
BENCHMARK(BM_VqGetMoves);

void BM_VqHasMove(benchmark::State& st) {
    if (!village()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    VikingQuest& w = battle();
    noMoveBoard(*w.level);
    bool found = true;
    for (auto _ : st) {
        found = w.level->hasMove();
        benchmark::DoNotOptimize(found);
    }
    st.counters["found"] = found ? 1 : 0;
    w.remove();
}
BENCHMARK(BM_VqHasMove);

// Each timed frame runs the game (its queue flies the particles) and the window (gems and board);
// whenever fewer than 30 particles fly, 30 gems of the board explode outside the timing.
void BM_VqCascadeFrame(benchmark::State& st) {
    Game* g = village();
    if (!g) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    VikingQuest& w = battle();
    hxd::Math::seedRandom(11);
    size_t flying = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        if (w.cells.size() < 64 + 30 && w.level->fall.empty()) {
            st.PauseTiming();
            std::vector<rt::Ref<Cell>> list;
            for (int x = 0; x < 8 && list.size() < 30; x++)
                for (int y = 0; y < 8 && list.size() < 30; y++)
                    if (Cell* c = w.level->at(x, y)) list.push_back(rt::Ref<Cell>(c));
            w.lock = true;
            w.level->explode(list);
            st.ResumeTiming();
        }
        bench_game::setClock();
        g->update(1);
        flying += w.cells.size();
        st.PauseTiming();
        cost.drawn(*g);
        st.ResumeTiming();
    }
    cost.report(st);
    st.counters["cells"] = double(flying) / double(st.iterations());
    w.remove();
    for (int i = 0; i < 600 && g->event->hasEvents(); i++) g->update(1);
}
BENCHMARK(BM_VqCascadeFrame);

}  // namespace
}  // namespace vquest_bench
