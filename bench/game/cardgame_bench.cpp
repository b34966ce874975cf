// The card duel: a frame of a duel with every board slot and both hands full and 12 cards moving
// at once (the duel's update and the draw submission with its draw calls, in this thread's
// processor time; target: under 1 ms and under 80 draw calls), in a game over the sample
// content's database.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench_game.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/Engine.h"
#include "hxd/Math.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/Player.h"

namespace cardgame_bench {
namespace {

using logic::cg::Card;
using logic::cg::CardGame;
using logic::cg::Player;

double cardThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void BM_CardDuelFullFrame(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    Game& g = bench_game::game("cardgame_bench", db.c_str(), "FirstVillage", 1);
    hxd::Math::seedRandom(3);
    if (g.state->cards.empty())
        for (const char* c : {"bear", "rat", "squirrel"}) g.state->cards.push_back(rt::String(c));
    auto* engine = h3d::Engine::CURRENT.get();
    auto frame = [&] {
        bench_game::setClock();
        g.update(1);
        engine->begin();
        g.render(*engine);
        engine->end();
    };
    bool over = false;
    auto duel = rt::create<CardGame>(rt::String("town"), [&over](bool) { over = true; });
    for (int i = 0; i < 200 && (duel->state.tag != logic::cg::State::Hero || duel->lockKeys); i++) frame();
    // Every slot of both sides and both hands full.
    const char* ids[] = {"owl", "healer", "wolf", "boar", "miner", "dragon"};
    std::vector<rt::Ref<Card>> moving;
    for (Player* p : {duel->hero.get(), duel->ia.get()}) {
        auto o = p->getBoardPos();
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 2; c++) {
                double x = p->leftSide ? o->x - c * 1.22 : o->x + c * 1.22;
                auto k = rt::create<Card>(rt::String(ids[(r * 2 + c) % 6]), p, x, o->y + r * 1.8, 0.01);
                p->board[size_t(r)][size_t(c)] = k;
                if (moving.size() < 12) moving.push_back(k);
            }
        auto h = p->getHandPos();
        for (int i = 0; i < 3; i++)
            if (!p->hand[size_t(i)]) p->hand[size_t(i)] = rt::create<Card>(rt::String(ids[i]), p, h->x, h->y + 1.8 * i, 0.01);
    }
    for (int i = 0; i < 30; i++) frame();
    // Processor time of this thread (a software GL driver's rasterizing threads and the other
    // programs on the machine are left out): the update alone, and the whole frame with its draw
    // submission.
    bench_game::FrameCost cost;
    double updateNs = 0;
    int n = 0;
    for (auto _ : st) {
        // Twelve cards on their way: lifted, then put down again, each move heading for the latest.
        n++;
        for (auto& c : moving)
            if (!c->moving) c->moveTo(c->x, c->y, n % 2 ? 0.3 : 0.01, std::nullopt, 0.05);
        bench_game::setClock();
        cost.start();
        double t0 = cardThreadNs();
        g.update(1);
        updateNs += cardThreadNs() - t0;
        cost.drawn(g);
    }
    cost.report(st);
    st.counters["update_cpu_ms"] = updateNs / double(st.iterations()) / 1e6;
    st.counters["gl"] = bench_game::withGl ? 1 : 0;
    duel->onEnd(false);
    for (int i = 0; i < 60 && !over; i++) frame();
}
BENCHMARK(BM_CardDuelFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cardgame_bench
