// The whole sample adventure's levels and long runs (the content generator's "data.cdb", read from
// QV_BENCH_SAMPLES or "samples-gen" of the working folder, with the sample pack as "res.pak"):
// - loading every level of the sample: each level and period the database holds (every
//   samples/content/levels/*.level variant) entered through the game object's level change, the
//   first entry timed apart from a later one; the later entry's target is under 100 ms (the table
//   gives its processor time too, which a loaded machine disturbs less). A table of every level
//   goes to the standard output; and the futur Capital entered six times, each from the first
//   village, whose later entries must cost no more than the first;
// - 20,000 frames of random input (update and draw) in a platform level, the futur's 3D Foreland,
//   the shoot-em-up and a tactics battle: the memory the program holds at frame 20,000 must be
//   within 2 MiB of frame 2,000, else the benchmark fails with the figures (a line "FAILED" on the
//   standard error, and an error in the benchmark's report). The memory held is resident memory
//   once the allocator has given back its free pages (see `Held`); resident memory before that and
//   the heap in use are reported beside it, and so are the live entities at both frames, with
//   those of them out of the game's list (removed yet alive: what a reference cycle keeps). The shoot-em-up's run counts from 2,000 frames after its first wave:
//   memory that grows as the first waves fill their pools is no leak. The level script's flight
//   would end at the pyramid after four rows and a boss, within the lead-in: the run flies rows of
//   the script's own monsters (its "row") without end instead, with the craft kept alive, so that
//   every counted frame is the shoot-em-up's. The tactics run fights the camp's battle again
//   whenever the random orders win it, with the hero's unit kept alive, so that its frames stay in
//   a battle (it reports the battles and the frames outside one); its lead-in wins the first battle
//   (deadly blows to the enemy units every 300 frames) and counts from 2,000 frames after the
//   second began, so that what a battle's end and a new battle use first is in place. The report names the levels the
//   counted frames ran in. Each frame runs the sound manager's pass, as the main loop does; the
//   tactics run's frames start with the main loop's whole pass (the calls queued for the next
//   frame, a unit's move among them, and the loop's events), as the frame loop does. A run repeats
//   (`RepeatableRun`): the random source is seeded (QV_BENCH_SEED, 11 by default) and the clock
//   stepped from before the level's entry, and the seed starts the run's frames again.
//   QV_BENCH_COUNTS prints what the game holds every 2,000 frames (every 200 with QV_BENCH_FINE)
//   and, in the shoot-em-up, resident memory and the heap in use as each row is called.
//   QV_BENCH_BIG prints the call stack of every allocation of 1 MiB or more made during a run
//   (lead-in frames negative; QV_BENCH_BIG=256 lowers the threshold to 256 KiB).
//   QV_BENCH_NEW names the textures, models, animations and 3D nodes first seen at a counted frame
//   where the renderer's vertex pools, textures or GL programs, or the models or animations
//   loaded, grew (`traceFirstAllocations`). QV_BENCH_MAPS prints, with each count, the memory
//   mappings whose resident size grew (after a trim).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_game.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/EntityCensus.h"
#include "ent/HeroApi.h"
#include "ent/s/Hero.h"
#include "ent/t/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Sprite.h"
#include "game/Sprite3d.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/scene/Object.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/snd/Manager.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/Tween.h"
#include "map/ShootLevel3d.h"
#include "map/fx/Scene.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/MainLoop.h"
#include "rt/Startup.h"

namespace sample_run_bench {
namespace {

const std::string& sampleDb() {
    static std::string db = bench_game::sampleDatabase();
    return db;
}

// The game in the sample database, entering `level` at `time` (a level change when the game is
// already this file's).
Game* enterLevel(const std::string& level, int time) {
    if (sampleDb().empty()) return nullptr;
    bool fresh = false;
    Game& g = bench_game::game("sample_run_bench", sampleDb().c_str(), level.c_str(), time, -1, -1,
                               [&](Game&) { fresh = true; });
    if (fresh) return &g;
    g.state->currentTime = time;
    g.logic->setLevel(rt::String(level), rt::String());
    return &g;
}

// The process's processor time in ms (every thread, the software GL driver's too): on a loaded
// machine the wall time of an entry says little, its processor time still tells.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count()) / 1e3;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the program holds at a frame of a random run. Resident memory alone also counts the pages
// that the allocator keeps after their blocks were freed: a frame whose small blocks in use peak
// (a burst of effects, the GL driver's work) leaves the heap's arenas that large, and the pages
// stay resident, since blocks still in use lie among the free ones. So the allocator first gives
// back its free pages (malloc_trim, every arena), and then resident memory is read: what remains
// is what the program holds, its blocks in use and the memory the GL driver maps itself. The
// resident memory before the trim and the heap in use are kept for the report. The heap in use is
// the main arena's (mallinfo2 reads no other): the GL driver's threads allocate in arenas of their
// own, which the held memory counts and the heap figure does not (QV_BENCH_MAPS shows them).
struct Held {
    long residentKiB = 0;  // before the trim
    long heapKiB = 0;      // blocks in use, the mapped ones too
    long heldKiB = 0;      // resident after the trim
    long entities = 0;     // live entities, those out of the game's list (removed yet alive) too
    long removedAlive = 0;  // of them, those out of the game's list
};
Held heldNow() {
    Held h;
    h.entities = long(ent::Entity::liveCount());
    for (auto& [cls, n] : ent::removedEntityCensus()) h.removedAlive += n;
    h.residentKiB = residentKiB();
    auto heap = mallinfo2();
    h.heapKiB = long((heap.uordblks + heap.hblkhd) / 1024);
    malloc_trim(0);
    h.heldKiB = residentKiB();
    return h;
}

// Every level and period of the database, in its order.
std::vector<std::pair<std::string, int>> sampleLevels() {
    std::vector<std::pair<std::string, int>> out;
    for (auto& row : Data::levelData->all->items) {
        std::pair<std::string, int> l{cdb::member(row, "level").asString().utf8(), cdb::member(row, "time").toInt()};
        if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
    return out;
}

// Entering every level of the sample: the first entry (decoding and uploading what later entries
// find cached) and the later one, each level in turn from the one before it.
void BM_SampleLoadEveryLevel(benchmark::State& st) {
    if (!enterLevel("FirstVillage", 1)) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    auto levels = sampleLevels();
    double worst = 0, total = 0;
    int over = 0, failed = 0;
    std::string worstName;
    for (auto _ : st) {
        std::printf("%-24s %6s %10s %14s %10s %14s\n", "level", "period", "first ms", "first cpu ms", "later ms", "later cpu ms");
        for (auto& [name, time] : levels) {
            double first = -1, firstCpu = -1, later = -1, laterCpu = -1;
            std::string error;
            try {
                auto t0 = std::chrono::steady_clock::now();
                double f0 = processCpuMs();
                enterLevel(name, time);
                first = msSince(t0);
                firstCpu = processCpuMs() - f0;
                enterLevel("FirstVillage", 1);
                t0 = std::chrono::steady_clock::now();
                double c0 = processCpuMs();
                enterLevel(name, time);
                later = msSince(t0);
                laterCpu = processCpuMs() - c0;
            } catch (...) {
                error = rt::currentFailure().message().utf8();
                failed++;
            }
            std::printf("%-24s %6d %10.1f %14.1f %10.1f %14.1f%s%s\n", name.c_str(), time, first, firstCpu, later, laterCpu,
                        later >= 100 ? "  over 100 ms" : "", error.empty() ? "" : ("  failed: " + error).c_str());
            if (later >= 100) over++;
            if (later > worst) worst = later, worstName = name + " " + std::to_string(time);
            total += std::max(later, 0.0);
        }
        std::fflush(stdout);
    }
    st.counters["levels"] = double(levels.size());
    st.counters["worst_later_ms"] = worst;
    st.counters["mean_later_ms"] = total / double(std::max<size_t>(levels.size(), 1));
    st.counters["over_100ms"] = over;
    st.counters["failed"] = failed;
    st.SetLabel("worst: " + worstName);
    if (failed) st.SkipWithError((std::to_string(failed) + " levels failed to load").c_str());
}
BENCHMARK(BM_SampleLoadEveryLevel)->Iterations(1)->Unit(benchmark::kSecond);

// The futur Capital (the sample's largest 3D level) entered again and again from the first
// village: every entry after the first must cost no more than the first.
void BM_SampleReenterFuturCapital(benchmark::State& st) {
    if (!enterLevel("FirstVillage", 1)) return st.SkipWithError("no sample database (QV_BENCH_SAMPLES or samples-gen/)");
    constexpr int kEntries = 6;
    double cpu[kEntries] = {}, wall[kEntries] = {};
    for (auto _ : st) {
        for (int i = 0; i < kEntries; i++) {
            auto t0 = std::chrono::steady_clock::now();
            double c0 = processCpuMs();
            enterLevel("Capital", 2);
            cpu[i] = processCpuMs() - c0;
            wall[i] = msSince(t0);
            enterLevel("FirstVillage", 1);
        }
    }
    double worstLater = 0;
    std::printf("futur Capital entries (cpu ms / wall ms):");
    for (int i = 0; i < kEntries; i++) {
        std::printf(" %.1f/%.1f", cpu[i], wall[i]);
        if (i > 0) worstLater = std::max(worstLater, cpu[i]);
    }
    std::printf("\n");
    std::fflush(stdout);
    st.counters["first_cpu_ms"] = cpu[0];
    st.counters["worst_later_cpu_ms"] = worstLater;
    // A verdict on times, not given in the smoke mode (run under the sanitizers, on a busy machine).
    if (worstLater > cpu[0] && !bench_main::smoke())
        st.SkipWithError("a later entry of the futur Capital cost more than the first");
}
BENCHMARK(BM_SampleReenterFuturCapital)->Iterations(1)->Unit(benchmark::kMillisecond);

template <class N>
size_t runNodeCount(N* n) {
    if (!n) return 0;
    size_t c = 1;
    for (auto& ch : n->children) c += runNodeCount(ch.get());
    return c;
}

// The GL programs the driver has linked (none headless).
size_t glPrograms() {
    auto* gl = dynamic_cast<h3d::impl::GlDriver*>(h3d::Engine::CURRENT->driver.get());
    return gl ? gl->programs.size() : 0;
}

// With QV_BENCH_MAPS set, the memory mappings whose resident size grew by 128 KiB or more since
// the last count (after the allocator's free pages were given back): tells the heap from the GL
// driver's own mappings (its compiled code among them).
void printGrownMappings() {
    if (!std::getenv("QV_BENCH_MAPS")) return;
    static std::map<std::string, long> last;
    malloc_trim(0);
    std::map<std::string, long> now;
    if (FILE* f = std::fopen("/proc/self/smaps", "r")) {
        char line[512];
        std::string key;
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) now[key] += kb;
            else if (std::strchr(line, '-') && line[0] != ' ' && std::strncmp(line, "Rss", 3) != 0 &&
                     std::isxdigit(static_cast<unsigned char>(line[0]))) {
                // "start-end perms offset dev inode path": the start and the path name the mapping.
                char range[64] = {}, perms[8] = {}, path[256] = {};
                std::sscanf(line, "%63s %7s %*s %*s %*s %255[^\n]", range, perms, path);
                key = std::string(range).substr(0, std::string(range).find('-')) + " " + perms + " " + path;
            }
        }
        std::fclose(f);
    }
    long total = 0;
    for (auto& [k, kb] : now) {
        long d = kb - (last.count(k) ? last[k] : 0);
        total += d;
        if (!last.empty() && d >= 128) std::fprintf(stderr, "  mapping %s: %+ld KiB (%ld)\n", k.c_str(), d, kb);
    }
    for (auto& [k, kb] : last)
        if (!now.count(k)) total -= kb;
    if (!last.empty()) std::fprintf(stderr, "  mappings: %+ld KiB in all\n", total);
    last = std::move(now);
}

// With QV_BENCH_COUNTS set, a line on the standard error of what a run holds at frame `f`: the
// level, resident memory and the heap in use, live objects and entities, script runners, the
// game's lists, the scene graphs' nodes, sound sources and the renderer's buffers and textures.
// Two lines far apart tell a list that grows from memory the allocator keeps.
void printRunCounts(Game& g, int f) {
    if (!std::getenv("QV_BENCH_COUNTS")) return;
    auto* eng = h3d::Engine::CURRENT.get();
    auto heap = mallinfo2();
    auto* shoot = dynamic_cast<map::ShootLevel3d*>(g.level.get());
    auto* sound = hxd::snd::Manager::instance.get();
    std::fprintf(stderr,
                 "counts frame %d in %s: resident %ld KiB, heap %zu KiB, objects %ld, entities %zu, scripts %zu, "
                 "game entities %zu fighters %zu collides %zu tweens %zu waits %zu, 3D nodes %zu, 2D nodes %zu, "
                 "sound sources %zu, buffers %d (%.0f KiB), textures %zu (%.0f KiB), programs %zu, models %zu, animations %zu, "
                 "shooter rows %d\n",
                 f, g.currentLevelId().utf8().c_str(), residentKiB(), heap.uordblks / 1024, rt::Object::liveObjects(),
                 ent::Entity::liveCount(), logic::Script::liveCount(), g.entities.size(), g.fighters.size(),
                 g.collides.size(), g.tweens.size(), g.event ? g.event->updateList.size() : 0,
                 g.level ? runNodeCount(g.level->root3d.get()) : 0, runNodeCount(static_cast<h2d::Sprite*>(g.sfx.get())),
                 sound ? sound->sources.size() : 0, eng->mem->bufferCount, eng->mem->usedMemory / 1024,
                 eng->mem->textures.size(), eng->mem->texMemory / 1024, glPrograms(), Sprite3d::meshCache.size(),
                 Sprite3d::animations.size(), shoot ? int(shoot->waves.size()) : -1);
    printGrownMappings();
    std::string removed;
    for (auto& [cls, n] : ent::removedEntityCensus()) removed += " " + cls + " " + std::to_string(n);
    if (!removed.empty()) std::fprintf(stderr, "  removed yet alive:%s\n", removed.c_str());
}

// With QV_BENCH_NEW set, the renderer's storage first allocated in the counted frames: at each
// frame whose vertex pools, textures, GL programs, models or animations outnumber the frame
// before's, a line on the standard error with the pools' strides, the textures, models,
// animations and 3D nodes (by class and name, with their parent's) not seen before. The first counted frame only records what is there.
struct FirstSeen {
    int buffers = -1;
    size_t textures = 0, programs = 0, models = 0, animations = 0;
    std::set<const void*> texturesSeen;
    std::set<std::string> nodesSeen, modelsSeen, animationsSeen;
};
FirstSeen& firstSeen() {
    static FirstSeen s;
    return s;
}
template <class N>
void newNodes(N* n, const std::string& parent, std::set<std::string>& seen, std::string& out) {
    if (!n) return;
    std::string label = std::string(rt::classNameOf(n->getClass())) + " " + n->name.utf8();
    if (seen.insert(label + " in " + parent).second) out += "\n    node " + label + " in " + parent;
    for (auto& ch : n->children) newNodes(ch.get(), label, seen, out);
}
void traceFirstAllocations(Game& g, int f) {
    if (!std::getenv("QV_BENCH_NEW")) return;
    auto& s = firstSeen();
    auto* mem = h3d::Engine::CURRENT->mem.get();
    bool first = s.buffers < 0;
    if (!first && mem->bufferCount <= s.buffers && mem->textures.size() <= s.textures && glPrograms() <= s.programs &&
        Sprite3d::meshCache.size() <= s.models && Sprite3d::animations.size() <= s.animations)
        return;
    std::string out;
    for (auto& [k, e] : Sprite3d::meshCache)
        if (s.modelsSeen.insert(k.utf8()).second) out += "\n    model " + k.utf8();
    for (auto& [k, a] : Sprite3d::animations)
        if (s.animationsSeen.insert(k.utf8()).second) out += "\n    animation " + k.utf8();
    for (auto& t : mem->textures)
        if (s.texturesSeen.insert(t.get()).second)
            out += "\n    texture " + t->name.utf8() + " " + std::to_string(t->width) + "x" + std::to_string(t->height);
    newNodes(g.level ? g.level->root3d.get() : nullptr, "root", s.nodesSeen, out);
    if (!first) {
        std::string strides;
        for (auto& b : mem->buffers)
            for (auto* m = b.get(); m; m = m->next.get()) strides += " " + std::to_string(m->stride);
        std::fprintf(stderr, "new at frame %d: buffers %d to %d, textures %zu to %zu, programs %zu to %zu; pools' strides:%s%s\n", f,
                     s.buffers, mem->bufferCount, s.textures, mem->textures.size(), s.programs, glPrograms(), strides.c_str(), out.c_str());
    }
    s.buffers = mem->bufferCount;
    s.textures = mem->textures.size();
    s.programs = glPrograms();
    s.models = Sprite3d::meshCache.size();
    s.animations = Sprite3d::animations.size();
}

// A random run repeats from one run to the next: from before its level is entered (the entry's
// first frames draw from both: the shoot-em-up's first clouds) to its end, the random source starts
// from one seed and the clock steps a sixtieth of a second a frame (bench_game::steppedClock). The
// sound's mixing still runs on the wall clock, in its own thread.
// A run's end runs, on the run's clock, one pass of the main loop: what its frames left for the
// loop's next pass (the game's restart after the hero's death, queued by the platform run's frames,
// which run the sound's pass alone) runs then, as the program's next pass would, and a restarted
// game is set up. Left queued, it ran in a later run's pass (the camp's lead-in), which then played
// on in the game the restart had disposed of ("Null access"); the next run's entry finds the
// restarted game and starts its own.
uint64_t runSeed() {
    const char* v = std::getenv("QV_BENCH_SEED");
    return v ? std::strtoull(v, nullptr, 10) : 11;
}
struct RepeatableRun {
    RepeatableRun() {
        bench_game::steppedClock(true);
        hxd::Math::seedRandom(runSeed());
    }
    ~RepeatableRun() {
        bench_game::setClock();  // a call queued in the last frame is due too
        try {
            rt::MainLoop::runPass();
            // A restarted game sets itself up as the program's would.
            if (Game::inst && !Game::inst->started) bench_game::settle();
        } catch (...) {
            std::fprintf(stderr, "the main loop's pass after the run failed: %s\n", rt::describe(rt::currentFailure()).c_str());
        }
        bench_game::steppedClock(false);
    }
    RepeatableRun(const RepeatableRun&) = delete;
    RepeatableRun& operator=(const RepeatableRun&) = delete;
};

using bench_game::key;

// 20,000 frames, updated and drawn, under random keys: every tenth frame the held arrow changes
// (or none), and the action keys (attack, jump, confirm) go down or up at random, and so does
// `extraKey` when given. With `begun`, the frames until 2,000 after it first holds (at most 10,000,
// under the same input) lead in and are not counted. `each`, when given, runs before every frame's
// update. With `mainLoop`, each frame starts with the main loop's pass; else only the sound
// manager's pass of it runs (the pass would also run a game's restart after a death, which puts a
// new game in place of the one the run plays).
void randomRun(benchmark::State& st, Game& g, const char* what, bool (*begun)(Game&) = nullptr,
               void (*each)(Game&) = nullptr, int32_t extraKey = 0, bool mainLoop = false) {
    constexpr long kBoundKiB = 2048;
    auto* engine = h3d::Engine::CURRENT.get();
    // The counted frames start from the seed again, whatever the entry drew from it.
    hxd::Math::seedRandom(runSeed());
    firstSeen() = {};
    // The lead-in ends 2,000 frames after `begun` first holds: the first waves fill the pools. The
    // smoke mode's run is short (its counts stand for the tenth and the last of its frames, and
    // the memory's bound is not checked).
    const int kMaxLeadIn = bench_main::soak(10000, 60), kSettle = bench_main::soak(2000, 10);
    const int kFrames = bench_main::soak(20000, 60), kMark = kFrames / 10;
    int firstBegun = -1;
    Held at2000, at20000;
    std::string level2000;  // the level the counted frames start in: a run may leave it
    int errors = 0, leadIn = 0;
    std::string firstError;
    for (auto _ : st) {
        uint32_t x = 12345, y = 777;  // y draws the extra key apart: the others' draws stay as they were
        int32_t held = 0;
        const int32_t actions[] = {'F', 32, 13};
        for (int step = 1, f = 1; f <= kFrames; step++) {
            if (step % 10 == 1) {
                x = x * 1664525u + 1013904223u;
                if (held) key(hxd::EventKind::EKeyUp, held);
                held = (x >> 16) % 5 < 4 ? 37 + int32_t((x >> 18) % 4) : 0;  // left, up, right, down
                if (held) key(hxd::EventKind::EKeyDown, held);
                for (int i = 0; i < 3; i++)
                    key((x >> (22 + 3 * i)) % 5 == 0 ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp, actions[i]);
                if (extraKey) {
                    y = y * 1664525u + 1013904223u;
                    key((y >> 16) % 5 == 0 ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp, extraKey);
                }
            }
            bench_game::setClock();
            // Big allocations are traced (QV_BENCH_BIG) through the whole run: the lead-in's frames
            // count negative.
            bench_game::traceFrame = f == 1 && leadIn < kMaxLeadIn && begun ? -leadIn : f;
            bench_game::traceBigAllocations = true;
            // A failure of one frame (as the frame loop reports it) does not end the run.
            try {
                // The main loop's pass, as each iteration of the frame loop runs it before the
                // game's frame: the calls the game queued for the next frame (a tactics unit's move
                // order starts there) and the loop's events, the sound manager's pass among them.
                // Where no event holds the loop, the pass runs the queued calls only.
                bool passRan = mainLoop && rt::MainLoop::runPass();
                if (each) each(g);
                g.update(1);
                engine->begin();
                g.render(*engine);
                engine->end();
                // The sound manager's pass, an event of the main loop: without it no channel ever
                // ends (every menu's cursor sound would stay).
                if (!passRan)
                    if (auto* sound = hxd::snd::Manager::instance.get()) sound->update();
            } catch (...) {
                if (!errors++) {
                    auto failure = rt::currentFailure();
                    firstError = failure.message().utf8();
                    std::fprintf(stderr, "%s: first error at frame %d: %s\n", what, f, rt::describe(failure).c_str());
                }
            }
            if (begun && f == 1 && leadIn < kMaxLeadIn) {
                if (firstBegun < 0 && begun(g)) firstBegun = leadIn;
                if (firstBegun < 0 || leadIn < firstBegun + kSettle) {
                    leadIn++;
                    continue;
                }
            }
            traceFirstAllocations(g, f);
            bench_game::traceLiveBlocks(f);
            if (f == kMark) at2000 = heldNow(), level2000 = g.currentLevelId().utf8();
            if (f % 2000 == 0 || (std::getenv("QV_BENCH_FINE") && f % 200 == 0)) printRunCounts(g, f);
            f++;
        }
        at20000 = heldNow();
    }
    bench_game::traceBigAllocations = false;
    long growth = at20000.heldKiB - at2000.heldKiB;
    st.counters["held2000_KiB"] = double(at2000.heldKiB);
    st.counters["held20000_KiB"] = double(at20000.heldKiB);
    st.counters["growth_KiB"] = double(growth);
    st.counters["rss_growth_KiB"] = double(at20000.residentKiB - at2000.residentKiB);
    st.counters["heap_growth_KiB"] = double(at20000.heapKiB - at2000.heapKiB);
    st.counters["entities2000"] = double(at2000.entities);
    st.counters["entities20000"] = double(at20000.entities);
    st.counters["removed_alive2000"] = double(at2000.removedAlive);
    st.counters["removed_alive20000"] = double(at20000.removedAlive);
    st.counters["errors"] = errors;
    if (begun) st.counters["lead_in_frames"] = leadIn;
    std::string levels = level2000 + (level2000 == g.currentLevelId().utf8() ? "" : " to " + g.currentLevelId().utf8());
    st.SetLabel(std::string(what) + " in " + levels + (errors ? "; first error: " + firstError : ""));
    std::printf("%s: %d frames of lead-in; in %s, at frame 2,000 and 20,000: held %ld and %ld KiB (%+ld KiB), "
                "resident before the trim %ld and %ld KiB (%+ld KiB), heap in use %ld and %ld KiB (%+ld KiB), "
                "live entities %ld and %ld (removed yet alive %ld and %ld)\n",
                what, leadIn, levels.c_str(), at2000.heldKiB, at20000.heldKiB, growth, at2000.residentKiB,
                at20000.residentKiB, at20000.residentKiB - at2000.residentKiB, at2000.heapKiB, at20000.heapKiB,
                at20000.heapKiB - at2000.heapKiB, at2000.entities, at20000.entities, at2000.removedAlive,
                at20000.removedAlive);
    std::fflush(stdout);
    if (growth > kBoundKiB && !bench_main::smoke()) {
        std::fprintf(stderr, "FAILED: %s: the memory held grew by %ld KiB from frame 2,000 to 20,000 (bound %ld)\n",
                     what, growth, kBoundKiB);
        st.SkipWithError("the memory held grew past 2 MiB from frame 2,000 to 20,000");
    }
}

void BM_SampleRandom20000Platform(benchmark::State& st) {
    RepeatableRun repeatable;
    Game* g = enterLevel("WindvalleyClimb", 0);
    if (!g) return st.SkipWithError("no sample database");
    randomRun(st, *g, "platform");
}
BENCHMARK(BM_SampleRandom20000Platform)->Iterations(1)->Unit(benchmark::kSecond);

// The futur's 3D Foreland: every swing of the sword there shows a trail effect of its own.
void BM_SampleRandom20000Level3d(benchmark::State& st) {
    RepeatableRun repeatable;
    Game* g = enterLevel("Foreland", 2);
    if (!g) return st.SkipWithError("no sample database");
    randomRun(st, *g, "3D level");
}
BENCHMARK(BM_SampleRandom20000Level3d)->Iterations(1)->Unit(benchmark::kSecond);

// The shoot-em-up's endless flight: while fewer than two rows are open and none is on its way,
// the level script's "row" brings the next (each of its four kinds in turn); the craft's life is
// topped up. The script's own flight is kept from starting (or, begun with the level's first
// frames, from leaving: its "goto" is ignored); should the level start again all the same (the
// game over's menu under the random keys), `restarts` counts it.
constexpr int32_t kFlightLife = 1 << 20;
struct ShooterFlight {
    bool rowComing = false;
    int32_t nextKind = 0, restarts = 0, gotosIgnored = 0;
    const map::ShootLevel3d* level = nullptr;
};
ShooterFlight& shooterFlight() {
    static ShooterFlight f;
    return f;
}

void keepFlying(Game& g) {
    auto& f = shooterFlight();
    auto* shoot = dynamic_cast<map::ShootLevel3d*>(g.level.get());
    if (!shoot || !g.script) return;
    if (shoot != f.level) {
        // A new flight: its script's trigger finds it started; a row on its way went with the old one.
        if (f.level) f.restarts++;
        f.level = shoot;
        f.rowComing = false;
        // The script's own flight may have begun with the level's first frames: its end leaves
        // for the pyramid by "goto", which this script's instance now ignores.
        g.script->bindSync(rt::String("goto"), rt::fn([](rt::Value, rt::Value) { shooterFlight().gotosIgnored++; }));
    }
    if (!g.script->getVar(rt::String("started")).isTrue()) g.script->setVar(rt::String("started"), rt::Value(true));
    // Far more life than any blow takes: the random keys dodge nothing.
    if (auto* hero = dynamic_cast<ent::s::Hero*>(g.hero.get()))
        if (hero->state != ent::s::HeroState::Dead && hero->get_life() < kFlightLife) hero->set_life(kFlightLife);
    if (f.rowComing || shoot->waves.size() >= 2) return;
    f.rowComing = true;
    int32_t kind = f.nextKind++ % 4;
    if (std::getenv("QV_BENCH_COUNTS"))
        std::fprintf(stderr, "row %d of kind %d: resident %ld KiB, heap %zu KiB\n", f.nextKind, kind, residentKiB(),
                     mallinfo2().uordblks / 1024);
    const map::ShootLevel3d* level = shoot;
    g.script->call(rt::String("row"), {rt::Value(kind), rt::Value(4)}, rt::Callback<void()>([level] {
                       if (shooterFlight().level == level) shooterFlight().rowComing = false;
                   }),
                   rt::Value());
}

void BM_SampleRandom20000Shooter(benchmark::State& st) {
    RepeatableRun repeatable;
    Game* g = enterLevel("Shooter", 2);
    if (!g) return st.SkipWithError("no sample database");
    shooterFlight() = {};
    keepFlying(*g);
    randomRun(
        st, *g, "shoot-em-up",
        [](Game& game) {
            auto* shoot = dynamic_cast<map::ShootLevel3d*>(game.level.get());
            return shoot && shoot->hasMob();
        },
        keepFlying);
    st.counters["rows_flown"] = shooterFlight().nextKind;
    st.counters["restarts"] = shooterFlight().restarts;
    st.counters["gotos_ignored"] = shooterFlight().gotosIgnored;
    if (g->currentLevelId() != rt::String("Shooter")) st.SkipWithError("the run left the shoot-em-up");
}
BENCHMARK(BM_SampleRandom20000Shooter)->Iterations(1)->Unit(benchmark::kSecond);

// The camp's battle, started as a player starts it: the hero stands on the watch line, and the
// level script's event starts the battle. The random keys move the cursor and give orders, cancel
// among them (with no order open it puts the cursor on a unit of the party, so that the random
// orders find the units). The hero's unit is kept at full life (the random orders defend it from
// nothing), so that the battle is not lost. A battle won (the random blows may beat the camp) is
// fought again: once its end has run (the fade, the hero's line), the camp is entered again with
// its flags cleared and the hero on the watch line. The frames outside a battle are counted.
// The lead-in wins the first battle and counts from 2,000 frames after the second began: a
// battle's first deaths, last words and victory, the camp entered again and a new battle's first
// frames draw with state the GL driver compiles once (shader variants, a new program) and load
// pictures once. Counted from the first battle's frames, that once-only memory fell among the
// counted frames whenever the random orders first won or killed, and looked like growth; over
// dozens of battles in a row the memory held stays level.
struct TacticsRounds {
    int32_t battles = 0, framesOut = 0;  // both count the lead-in's too
    int32_t leadInFrames = 0;            // the first battle's frames, where the lead-in deals its blows
    bool inBattle = false;
};
TacticsRounds& tacticsRounds() {
    static TacticsRounds r;
    return r;
}

// Enters the camp with its battle to fight, the hero on the watch line facing up.
void enterTacticsCamp(Game& g) {
    for (const char* flag : {"campWon", "campTaken", "ambushWon", "ambushWaits"}) g.logic->unsetFlag(rt::String(flag));
    g.state->currentLevel = rt::String("TacticsCamp");
    g.state->currentTime = 0;
    g.state->startAnchor = rt::String();
    g.state->heroX = 8.5;
    g.state->heroY = 10.9;
    g.state->heroDir = 1;
    g.changeLevel();
}

void keepBattling(Game& g) {
    auto& r = tacticsRounds();
    if (auto* ia = g.tacticsIA.get()) {
        if (!r.inBattle) r.inBattle = true, r.battles++;
        if (auto hero = ia->getHero(); hero && hero->life < hero->stats().life) hero->life = hero->stats().life;
        // The lead-in's first battle is won: every 300 frames the enemy units still standing take
        // a deadly blow from the hero's unit, through the unit's hurt, so that the deaths, last
        // words and victory run as in play.
        if (r.battles < 2 && ++r.leadInFrames % 300 == 0)
            if (auto hero = ia->getHero())
                for (auto& m : std::vector<logic::TacticsIA::Unit>(ia->monsters))
                    if (m->sprite && m->life > 0 && !m->dying) m->life = 1, m->tHurt(hero.get());
        return;
    }
    r.inBattle = false;
    r.framesOut++;
    // The battle's end runs to its close (the script's event done, the hero free) before the
    // camp is entered again.
    if (g.logic->event.isNull() && g.heroApi && !g.heroApi->isLocked()) enterTacticsCamp(g);
}

void BM_SampleRandom20000Tactics(benchmark::State& st) {
    RepeatableRun repeatable;
    Game* g = enterLevel("TacticsCamp", 0);
    if (!g) return st.SkipWithError("no sample database");
    tacticsRounds() = {};
    enterTacticsCamp(*g);
    // The lead-in's frames fail as the bench's error, not the process's end.
    try {
        for (int i = 0; i < 300 && !g->tacticsIA; i++) {
            bench_game::setClock();
            rt::MainLoop::runPass();
            g->update(1);
        }
    } catch (...) {
        auto failure = rt::currentFailure();
        std::fprintf(stderr, "the camp's lead-in failed: %s\n", rt::describe(failure).c_str());
        return st.SkipWithError(("the camp's lead-in failed: " + failure.message().utf8()).c_str());
    }
    if (!g->tacticsIA) return st.SkipWithError("the camp's script started no battle");
    constexpr int32_t kBackspace = 8;  // cancel
    randomRun(
        st, *g, "tactics battle", [](Game&) { return tacticsRounds().battles >= 2; }, keepBattling, kBackspace, true);
    st.counters["battles"] = tacticsRounds().battles;
    st.counters["frames_out_of_battle"] = tacticsRounds().framesOut;
    std::printf("tactics battle: %d battles, %d of the 20,000 frames outside a battle\n", tacticsRounds().battles, tacticsRounds().framesOut);
    if (g->currentLevelId() != rt::String("TacticsCamp")) st.SkipWithError("the run left the camp");
}
BENCHMARK(BM_SampleRandom20000Tactics)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace sample_run_bench
