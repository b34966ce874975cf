// The game benchmarks' game: an engine (GL on a hidden window where the platform gives one), a
// pack holding the benchmark's database as "data.cdb" over the sample pack (QV_BENCH_PAK, or
// "res.pak" of the working folder, with the numbered packs beside it), and a game started in one of
// the database's levels.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "bench_main.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Event.h"

namespace sdl {
struct GLTable;
}

namespace bench_game {

// Makes the engine (once per process) and mounts the database; `tag` names the temporary folder.
void mount(const char* tag, const char* database);
// Whether the engine draws through GL (a context on a hidden window), not the headless driver.
extern bool withGl;
// Starts a game in the level at the period, the hero at (heroX, heroY) or at the level's start
// when negative, and runs the frame loop's passes until it has started.
Game& start(const char* level, int time, double heroX = -1, double heroY = -1);
// Starts a game from `state` (a chapter's start, State::get) as `start` does.
Game& start(rt::Ref<State> state);
// Runs the frame loop's passes until the current game has started (its setup and first level
// change done), and leaves it before its first frame.
void settle();

// The game of the benchmark file `tag`: the one it started before while that game is still the
// current one, else a new one started as `start` does over `database` mounted anew (and then
// `setUp` runs on it). Benchmarks of several files share the process, so a file that finds another
// file's game (another database) gets its own.
Game& game(const char* tag, const char* database, const char* level, int time, double heroX = -1, double heroY = -1,
           const std::function<void(Game&)>& setUp = {});
// As above, the game started from the state of the start of the chapter `step`: its level, team,
// items and flags as the story has them there.
Game& game(const char* tag, const char* database, Step step, const std::function<void(Game&)>& setUp = {});

// A database document of one level "Bench" (entry of kind 0): the levelData row `row` (JSON), its
// tile set "bench/tiles.png" described by `tileSet` (JSON: stride, sets, props), the collide sheet
// with "No" and "Full", and the other sheets the game reads empty.
std::string levelDocument(const std::string& row, const std::string& tileSet);

// The sample content's database ("data.cdb" of QV_BENCH_SAMPLES, or of "samples-gen" in the
// working folder); empty when there is none.
std::string sampleDatabase();
// A steady clock: every frame one sixtieth of a second, the step factor 1.
void setClock();
// One frame of the game's update on that clock (nothing drawn).
void updateFrame(Game& g);
// With `on`, the program's clock (rt::stamp, which the frame timer, the sound manager's clock and
// the main loop's delays read) stands still but for `setClock`, which moves it on by a sixtieth of
// a second: a run's frames then see the same times however fast the machine draws them. Off, the
// program reads the wall clock again.
void steppedClock(bool on);

// A key going down or up, handed to the key state as the window's events are.
void key(hxd::EventKind kind, int32_t code);

// With QV_BENCH_BIG set, while `traceBigAllocations` holds, the game benchmarks' counting malloc
// prints the call stack of every single allocation (malloc, calloc or realloc) of 1 MiB or more
// (QV_BENCH_BIG above 1: of that many KiB or more) to the standard error, with `traceFrame` (the
// frame a run is at) and the size. The sample runs set both through their frames.
extern bool traceBigAllocations;
extern int traceFrame;
// With QV_BENCH_LIVE=FROM:TO set, the game benchmarks' malloc records every block allocated from
// the run's frame FROM on with its call stack (every thread's, the GL driver's too), and at frame
// TO prints the blocks still alive summed by call stack, largest first: what the memory held grew
// by between the two frames. A run calls it after each counted frame.
void traceLiveBlocks(int frame);

// While one lives (and the engine draws through GL), the GL draw calls of this thread are timed:
// on a software driver they hold the vertex work and triangle set-up a graphics processor does, so
// that a frame's time can be told apart into the game's and the emulated processor's.
class DrawTimer {
public:
    DrawTimer();
    ~DrawTimer();
    DrawTimer(const DrawTimer&) = delete;
    DrawTimer& operator=(const DrawTimer&) = delete;
    // This thread's processor time inside timed draw calls so far, in nanoseconds.
    static double ns();
    // The glClear calls made while one lived, so far (a call clearing colour and depth counts once).
    static long clears();
    // The draw calls timed so far, and what one read of the thread's processor clock costs (its
    // least over a few runs of reads, measured once): the timing's own cost, which FrameCost takes
    // out of the frame's times.
    static long draws();
    static double clockNs();
    // While on, each draw call is written to the standard error (its program, triangles and
    // instances, its time and the texture of the first unit); turned off, the totals.
    static void log(bool on);

private:
    const sdl::GLTable* previous_ = nullptr;
    bool active_ = false;
};

// What a bench's frames cost as the game draws them: `start` before the frame's update, `drawn`
// after it, which draws the frame through the engine and adds its draw calls and this thread's
// processor time since `start` (update and draw submission: a software GL driver's rasterizing
// threads are left out), less the clock reads that timed its draw calls. `report` sets the
// counters "drawCalls" (mean), "drawCalls_max", "triangles" (mean, each instance counted: the
// vertex work a software driver does on this thread), "frame_cpu_ms", "gl_draw_ms" (of it, the
// time inside GL's draw calls), "game_cpu_ms" (the rest: the game's update, its scene and the GL
// state it sets), "glClears" (per frame) and "clock_ms" (what the timed draw calls' clock reads
// cost, taken out of frame_cpu_ms: half of it out of gl_draw_ms, half out of game_cpu_ms). With
// QV_BENCH_DRAWS set, the second frame's draw calls are listed on the standard error
// (DrawTimer::log). With QV_BENCH_PICTURES=DIR set, that frame is also written as
// DIR/<picture>.png when the bench names it: a look at what the bench measures. In the smoke
// mode, a frame of `drawBound` draw calls or more is an error of the bench.
class FrameCost {
public:
    // Measures the clock's cost here, before the frames (once per process).
    explicit FrameCost(std::string picture = {}) : picture_(std::move(picture)) { DrawTimer::clockNs(); }
    void start();
    void drawn(Game& g);
    // Runs a bench's iterations as the game's whole frames: `updateFrame`, timed, then the draw
    // (`drawn`) and `after` (what the bench reads of the drawn frame) out of the timing; then
    // `report`.
    template <class State, class After>
    void wholeFrames(State& st, Game& g, After after) {
        for ([[maybe_unused]] auto _ : st) {
            start();
            updateFrame(g);
            st.PauseTiming();
            drawn(g);
            after();
            st.ResumeTiming();
        }
        report(st);
    }
    template <class State>
    void wholeFrames(State& st, Game& g) {
        wholeFrames(st, g, [] {});
    }
    template <class State>
    void report(State& st) const {
        double n = frames_ ? double(frames_) : 1.0;
        st.counters["drawCalls"] = double(calls_) / n;
        st.counters["drawCalls_max"] = double(maxCalls_);
        st.counters["triangles"] = double(triangles_) / n;
        st.counters["frame_cpu_ms"] = cpuNs_ / n / 1e6;
        st.counters["gl_draw_ms"] = inDrawNs_ / n / 1e6;
        st.counters["game_cpu_ms"] = (cpuNs_ - inDrawNs_) / n / 1e6;
        st.counters["glClears"] = double(clears_) / n;
        st.counters["clock_ms"] = clockNs_ / n / 1e6;
        // A frame the game draws stays under 100 draw calls: in the smoke mode, one past it fails
        // the bench (and its CTest entry, bench_game). Measured, it is only counted.
        if (drawBound && maxCalls_ >= drawBound && bench_main::smoke())
            st.SkipWithError(("a frame drew " + std::to_string(maxCalls_) + " calls, the bound is " +
                              std::to_string(drawBound)).c_str());
    }
    // The draw calls a frame must stay under; 0 for a stress of more than the game ever shows.
    long drawBound = 100;

private:
    std::string picture_;
    double startNs_ = 0, cpuNs_ = 0, inDrawNs_ = 0, clockNs_ = 0;
    long calls_ = 0, maxCalls_ = 0, frames_ = 0, triangles_ = 0, clears_ = 0;
};

}  // namespace bench_game
