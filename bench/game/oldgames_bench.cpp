// One step of the retro minigames in the sample workshop (antik "MagiMachinesInterior"): the maze
// chase with its four ghosts and 120 pellets, a snake dragging a 320-pixel trail, and the invaders
// with 100 particles in flight (target: each under 0.1 ms). And the busiest whole frame of the game
// with a minigame on the console's screen.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_game.h"
#include "game/Game.h"
#include "hxd/Math.h"
#include "logic/OldGame.h"
#include "ui/Invader.h"
#include "ui/Pacman.h"
#include "ui/Snake.h"

namespace oldgames_bench {
namespace {

Game* workshop(benchmark::State& st) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) {
        st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
        return nullptr;
    }
    bench_game::setClock();
    return &bench_game::game("oldgames_bench", db.c_str(), "MagiMachinesInterior", 3);
}

void BM_MazeChaseStep(benchmark::State& st) {
    Game* g = workshop(st);
    if (!g) return;
    hxd::Math::seedRandom(3);
    auto w = rt::create<ui::Pacman>();
    w->intro = 0;
    for (auto _ : st) {
        w->invincible = 100;  // the ghosts it meets go to the corners, the game goes on
        w->update(1);
        if (w->lost) st.SkipWithError("the maze game ended");
    }
    w->dispose();
}
BENCHMARK(BM_MazeChaseStep);

void BM_SnakeStepWith320PixelTrail(benchmark::State& st) {
    Game* g = workshop(st);
    if (!g) return;
    auto w = rt::create<ui::Snake>();
    w->intro = 0;
    w->score = 9;  // a trail of up to 320 pixels: 800 stamps
    w->ball->setPos(2, 2);
    // Round the field along its edges (448 pixels), so the head never meets the trail.
    auto steer = [&] {
        auto& s = *w->snake;
        if (w->dir == 6 && s.x > 146) w->next = 9;
        else if (w->dir == 9 && s.y > 66) w->next = 4;
        else if (w->dir == 4 && s.x < 14) w->next = 1;
        else if (w->dir == 1 && s.y < 14) w->next = 6;
    };
    for (int i = 0; i < 1200; i++) steer(), w->update(1);
    for (auto _ : st) {
        steer();
        w->update(1);
        if (w->lost) {
            st.SkipWithError("the snake game ended");
            break;
        }
    }
    st.counters["stamps"] = double(w->queue.size());
    w->dispose();
}
BENCHMARK(BM_SnakeStepWith320PixelTrail);

void BM_InvadersStepWith100Particles(benchmark::State& st) {
    Game* g = workshop(st);
    if (!g) return;
    hxd::Math::seedRandom(5);
    auto w = rt::create<ui::Invader>();
    w->intro = 0;
    bench_game::FrameCost cost;  // the frame as drawn: draw calls and processor time
    for (auto _ : st) {
        cost.start();
        st.PauseTiming();
        while (w->parts.size() < 100) {
            auto p = rt::create<ui::Part>(40, 20);
            w->cont->addChild(p);
            w->parts.push_back(p);
        }
        if (w->monsters.front()->y > 40)
            for (auto& m : w->monsters) m->set_y(m->y - 30);
        st.ResumeTiming();
        w->update(1);
        st.PauseTiming();
        cost.drawn(*g);
        st.ResumeTiming();
    }
    cost.report(st);
    w->dispose();
}
// The timed step takes microseconds while each iteration also draws its frame untimed: a fixed
// count keeps the run to seconds instead of the hundreds of thousands of drawn frames a time
// target would ask for.
BENCHMARK(BM_InvadersStepWith100Particles)->Iterations(bench_main::iterations(3000));

// The retro minigames at their busiest: a whole frame of the game (its update, the HUD's windows
// with the minigame among them, and the draw as the game draws it) with the maze chase on the
// console's screen, switched on as the console robot's script switches it on, past its intro, every
// pellet still there and its four ghosts about. Measured against it (drawCalls, triangles): the
// paddles 19 and 500, the snake with its 320-pixel trail 19 and 2,100, the invaders with 100
// particles of their bursts in flight 18 and 720, the maze 25 and 800; all about the same processor
// time.
void BM_RetroMinigameBusiestFrame(benchmark::State& st) {
    Game* g = workshop(st);
    if (!g) return;
    hxd::Math::seedRandom(3);
    if (g->oldGame) g->switchOldGame(false);
    g->switchOldGame(true, rt::Value(rt::String("pacman")));
    auto* maze = g->oldGame ? dynamic_cast<ui::Pacman*>(g->oldGame->uiOldGame.get()) : nullptr;
    if (!maze) return st.SkipWithError("no maze chase on the console");
    maze->intro = 0;
    // The ghosts it meets go to the corners: the game goes on.
    for (int i = 0; i < 30; i++) {
        maze->invincible = 100;
        bench_game::setClock();
        g->update(1);
    }
    bench_game::FrameCost cost("retro");
    for (auto _ : st) {
        cost.start();
        maze->invincible = 100;
        bench_game::setClock();
        g->update(1);
        st.PauseTiming();
        cost.drawn(*g);
        st.ResumeTiming();
        if (maze->lost) {
            st.SkipWithError("the maze game ended");
            break;
        }
    }
    cost.report(st);
    st.counters["pellets"] = double(maze->balls.size());
    g->switchOldGame(false);
}
// Two seconds of play: a frame draws in about a millisecond, while the timed update takes a tenth
// of one.
BENCHMARK(BM_RetroMinigameBusiestFrame)->Iterations(bench_main::iterations(120));

}  // namespace
}  // namespace oldgames_bench
