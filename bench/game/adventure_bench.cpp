// The sample adventure with its own database (the content generator's "data.cdb", read from
// QV_BENCH_SAMPLES or "samples-gen" of the working folder, with the sample pack as "res.pak"):
// - the busiest frame: the first village with the hero, 50 rats chasing him, 100 entities in all,
//   the HUD and a speech box open: the game's update, and the scene's draw submission with the
//   draw calls it makes (counted by the engine). Run with SDL_VIDEODRIVER=offscreen (or on a
//   display) the engine draws through GL and the driver's submission time is in the figure; the
//   counter "gl" says which;
// - loading each level of the adventure's chapters (the level change of the game object), the
//   first entry of each timed apart from the later ones;
// - a steady frame of the 3D levels "Lightworks" and "Foreland" (the futur period): the game's
//   update and draw, with the draw calls and program switches (profile it to see what a frame
//   costs once everything is loaded, linked and uploaded);
// - 20,000 frames in "Forest" under random input: resident memory at frame 20,000 against 2,000.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "logic/Logic.h"
#include "rt/Error.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace adventure_bench {
namespace {

// The game in the sample database, entering `level` at `time`.
Game* enter(const char* level, int time) {
    static std::string db = bench_game::sampleDatabase();
    if (db.empty()) return nullptr;
    bool fresh = false;
    Game& g = bench_game::game("adventure_bench", db.c_str(), level, time, -1, -1, [&](Game&) { fresh = true; });
    if (fresh) return &g;
    g.state->currentTime = time;
    g.logic->setLevel(rt::String(level), rt::String());
    return &g;
}

using bench_game::key;

double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_AdventureBusiestFrame(benchmark::State& st) {
    Game* g = enter("FirstVillage", 1);
    if (!g) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    hxd::Math::seedRandom(7);
    std::vector<rt::Ref<ent::z::Mob>> mobs;
    for (int i = 0; i < 50; i++) {
        auto m = ent::z::Mob::create(rt::String("ZRat"), 2.5 + (i % 16), 2.5 + (i / 16) * 2);
        m->forceAggro = true;
        mobs.push_back(m);
    }
    while (g->entities.size() < 100)
        rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), double(g->entities.size() % 20), 8.0);
    auto box = rt::create<ui::Dialog>(rt::String("The slimes are awake in the forest, take care on the road east."));
    auto* engine = h3d::Engine::CURRENT.get();
    // Warm-up: the first frames load and upload what the scene shows.
    for (int i = 0; i < 30; i++) {
        bench_game::setClock();
        g->update(1);
        engine->begin();
        g->render(*engine);
        engine->end();
    }
    // Wall time, and the processor time of this thread: a software GL driver waits for its
    // rasterizing threads within the submission, which the thread's own time leaves out.
    double updateNs = 0, drawNs = 0, updateCpuNs = 0, drawCpuNs = 0;
    long calls = 0;
    for (auto _ : st) {
        bench_game::setClock();
        auto t0 = std::chrono::steady_clock::now();
        double c0 = threadCpuNs();
        g->update(1);
        auto t1 = std::chrono::steady_clock::now();
        double c1 = threadCpuNs();
        engine->begin();
        g->render(*engine);
        auto t2 = std::chrono::steady_clock::now();
        double c2 = threadCpuNs();
        engine->end();
        calls += engine->drawCalls;
        updateNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        drawNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
        updateCpuNs += c1 - c0;
        drawCpuNs += c2 - c1;
    }
    double n = double(st.iterations());
    st.counters["entities"] = double(g->entities.size());
    st.counters["update_ms"] = updateNs / n / 1e6;
    st.counters["draw_ms"] = drawNs / n / 1e6;
    st.counters["update_cpu_ms"] = updateCpuNs / n / 1e6;
    st.counters["draw_cpu_ms"] = drawCpuNs / n / 1e6;
    st.counters["drawCalls"] = double(calls) / n;
    st.counters["gl"] = bench_game::withGl ? 1 : 0;
    box->remove();
    for (auto& m : mobs) m->remove();
}
BENCHMARK(BM_AdventureBusiestFrame)->Unit(benchmark::kMillisecond);

// Entering each chapter's level through the game object's level change.
void BM_AdventureLoadLevel(benchmark::State& st) {
    static const std::pair<const char*, int> LEVELS[] = {
        {"MagiMachines", 3}, {"FirstVillageInterior", 1}, {"FirstVillage", 1}, {"Forest", 1}, {"Forest", 0},
        {"MountainPass", 0}, {"Jail", 0}, {"Colosseum", 0}, {"Sewers", 0}, {"Capital", 0},
        {"GhostForest", 0}, {"WorldMap", 0}, {"Foreland", 2},
    };
    auto& l = LEVELS[st.range(0)];
    st.SetLabel(std::string(l.first) + " " + std::to_string(l.second));
    if (!enter("FirstVillage", 1)) return st.SkipWithError("no sample database");
    // The first entry decodes and uploads what later entries find cached: it is timed apart
    // (wall and this thread's processor time), once per level and period in the process, and
    // reported with every run of the benchmark (Google Benchmark calls it more than once).
    // Its minor page faults are counted too: on a machine where touching fresh memory is dear,
    // they are most of it.
    struct First { double ms, cpuMs, faults; };
    static std::map<std::string, First> firsts = {{"FirstVillage 1", {0, 0, 0}}};
    std::string label = std::string(l.first) + " " + std::to_string(l.second);
    if (!firsts.count(label)) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = threadCpuNs();
        long f0 = minorFaults();
        enter(l.first, l.second);
        double cpu = (threadCpuNs() - c0) / 1e6;
        double faults = double(minorFaults() - f0);
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
        firsts[label] = {double(us.count()) / 1e3, cpu, faults};
    }
    if (label != "FirstVillage 1") {
        st.counters["first_ms"] = firsts[label].ms;
        st.counters["first_cpu_ms"] = firsts[label].cpuMs;
        st.counters["first_faults"] = firsts[label].faults;
    }
    for (auto _ : st) enter(l.first, l.second);
}
BENCHMARK(BM_AdventureLoadLevel)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// One frame of a 3D level after 60 frames of warm-up, the hero standing.
void BM_Adventure3dSteadyFrame(benchmark::State& st) {
    static const char* const LEVELS[] = {"Lightworks", "Foreland"};
    const char* level = LEVELS[st.range(0)];
    st.SetLabel(level);
    Game* g = enter(level, 2);
    if (!g) return st.SkipWithError("no sample database");
    hxd::Math::seedRandom(5);
    auto* engine = h3d::Engine::CURRENT.get();
    auto frame = [&] {
        bench_game::setClock();
        g->update(1);
        engine->begin();
        g->render(*engine);
        engine->end();
    };
    for (int i = 0; i < 60; i++) frame();
    double cpuNs = 0;
    long calls = 0, switches = 0, triangles = 0;
    bench_game::DrawTimer timer;
    double inDraw0 = bench_game::DrawTimer::ns();
    long clears0 = bench_game::DrawTimer::clears();
    for (auto _ : st) {
        double c0 = threadCpuNs();
        frame();
        cpuNs += threadCpuNs() - c0;
        calls += engine->drawCalls;
        switches += engine->shaderSwitches;
        triangles += engine->drawTriangles;
    }
    double n = double(st.iterations());
    double inDraw = bench_game::DrawTimer::ns() - inDraw0;
    st.counters["frame_cpu_ms"] = cpuNs / n / 1e6;
    st.counters["gl_draw_ms"] = inDraw / n / 1e6;
    st.counters["game_cpu_ms"] = (cpuNs - inDraw) / n / 1e6;
    st.counters["glClears"] = double(bench_game::DrawTimer::clears() - clears0) / n;
    st.counters["drawCalls"] = double(calls) / n;
    st.counters["shaderSwitches"] = double(switches) / n;
    st.counters["triangles"] = double(triangles) / n;
    st.counters["gl"] = bench_game::withGl ? 1 : 0;
}
BENCHMARK(BM_Adventure3dSteadyFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// 20,000 frames in the present Forest, the hero steered at random; resident memory and the live
// entities read at frame 2,000 and at the end.
void BM_AdventureForestRandom20000(benchmark::State& st) {
    Game* g = enter("Forest", 1);
    if (!g) return st.SkipWithError("no sample database");
    hxd::Math::seedRandom(11);
    long at2000 = 0, at20000 = 0, entities2000 = 0, entities20000 = 0;
    // The smoke mode's run is short: its counts then stand for the tenth and the last of its frames.
    const int frames = bench_main::soak(20000, 60), mark = frames / 10;
    for (auto _ : st) {
        uint32_t x = 12345;
        int32_t held = 0;
        for (int f = 1; f <= frames; f++) {
            if (f % 10 == 1) {
                // Every tenth frame the held arrow changes (or none), and the sword swings now and then.
                x = x * 1664525u + 1013904223u;
                if (held) key(hxd::EventKind::EKeyUp, held);
                held = (x >> 16) % 5 < 4 ? 37 + int32_t((x >> 18) % 4) : 0;  // left, up, right, down
                if (held) key(hxd::EventKind::EKeyDown, held);
                key((x >> 24) % 6 == 0 ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp, 'F');
            }
            bench_game::setClock();
            g->update(1);
            if (f == mark) at2000 = residentKiB(), entities2000 = long(ent::Entity::liveCount());
        }
        at20000 = residentKiB();
        entities20000 = long(ent::Entity::liveCount());
    }
    st.counters["rss2000_KiB"] = double(at2000);
    st.counters["rss20000_KiB"] = double(at20000);
    st.counters["growth_KiB"] = double(at20000 - at2000);
    st.counters["entities2000"] = double(entities2000);
    st.counters["entities20000"] = double(entities20000);
    st.SetLabel(g->currentLevelId().utf8());
}
BENCHMARK(BM_AdventureForestRandom20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace adventure_bench
