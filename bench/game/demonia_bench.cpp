// The demon land's twelve levels (chapter steps `Demonia` to `DemoniaEnd`, past period) in the
// sample database: entering each through the game object's level change; the first entry of each
// (which decodes and uploads what later entries find cached) is timed apart as "first_ms".
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "bench_game.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"

namespace demonia_bench {
namespace {

const char* const DEMONIA_LEVELS[] = {"Demonia0", "Demonia1", "Demonia11", "Demonia2", "Demonia3", "Demonia4",
                                      "Demonia5", "Demonia6", "Demonia7", "Demonia8", "Demonia9", "DemoniaEnd"};

Game* demoniaEnter(const char* level) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return nullptr;
    bool fresh = false;
    Game& g = bench_game::game("demonia_bench", db.c_str(), level, 0, -1, -1, [&](Game&) { fresh = true; });
    if (fresh) return &g;
    g.state->currentTime = 0;
    g.logic->setLevel(rt::String(level), rt::String());
    return &g;
}

void BM_DemoniaLoadLevel(benchmark::State& st) {
    const char* level = DEMONIA_LEVELS[st.range(0)];
    st.SetLabel(level);
    if (!demoniaEnter("Demonia0")) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    static std::map<std::string, double> firsts;
    if (!firsts.count(level)) {
        auto t0 = std::chrono::steady_clock::now();
        demoniaEnter(level);
        firsts[level] = double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count()) / 1e3;
    }
    st.counters["first_ms"] = firsts[level];
    for (auto _ : st) demoniaEnter(level);
}
BENCHMARK(BM_DemoniaLoadLevel)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace demonia_bench
