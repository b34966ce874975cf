// The level script runner: a 100,000-step loop that never waits (its peak resident memory), one
// that waits wait(0) each step on a stepped queue (time per step, resident memory at steps 10,000
// and 100,000), loops calling functions by name and through values (time per turn), threads each
// waiting a frame (time per thread at 1,000 and 10,000), and loading a 1,000-line level script
// (parse, rewrite, bind, run its top level).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench_main.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "hxd/Timer.h"
#include "logic/Script.h"
#include "rt/Function.h"

namespace script_bench {
namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
double statusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line, k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::stod(line.substr(k.size()));
    return 0;
}

// The runners run without a game: their waits go to their own queue.
struct NoGame {
    rt::Ref<Game> saved = Game::inst;
    NoGame() { Game::inst = nullptr; }
    ~NoGame() { Game::inst = saved; }
};

rt::Ref<logic::Script> make(const std::string& text) {
    auto s = rt::create<logic::Script>(rt::String("Bench"), rt::String("extra/script/past/Bench.js"));
    s->load(rt::String(text));
    return s;
}

void ScriptLoopWithoutWaits(benchmark::State& st) {
    NoGame ng;
    double before = statusKiB("VmHWM");
    for (auto _ : st) {
        auto s = make("function step(v) { return v + 1; }\n"
                      "function main() { var i = 0; var x = 0; while (i < " + std::to_string(bench_main::soak(100000, 10000)) +
                      ") { x = abs(x - 1); i = step(i); } }");
        bool done = false;
        s->call(rt::String("main"), {}, [&] { done = true; });
        if (!done) st.SkipWithError("the loop did not end");
        s->dispose();
    }
    st.counters["peakRSS_MiB"] = statusKiB("VmHWM") / 1024;
    st.counters["peakGrowth_MiB"] = (statusKiB("VmHWM") - before) / 1024;
}
BENCHMARK(ScriptLoopWithoutWaits)->Unit(benchmark::kMillisecond)->Iterations(1);

void ScriptLoopWaitingEachStep(benchmark::State& st) {
    NoGame ng;
    double rss10k = 0, rss100k = 0, usPerStep = 0;
    // The smoke mode's loop is a tenth as long: its counts then stand for its tenth and last steps.
    const int steps = bench_main::soak(100000, 10000);
    for (auto _ : st) {
        auto s = make("function main() { var i = 0; while (i < " + std::to_string(steps) + ") { wait(0); i++; probe(i); } }");
        s->bindSync(rt::String("probe"), rt::fn([&](int32_t i) {
                        if (i == steps / 10) rss10k = statusKiB("VmRSS");
                        if (i == steps) rss100k = statusKiB("VmRSS");
                    }));
        bool done = false;
        auto t0 = std::chrono::steady_clock::now();
        s->call(rt::String("main"), {}, [&] { done = true; });
        while (!done) {
            hxd::Timer::deltaT = 1.0 / 60;
            s->waitQueue().update(1);
        }
        usPerStep = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / steps;
        s->dispose();
    }
    st.counters["us_per_step"] = usPerStep;
    st.counters["RSS_10k_MiB"] = rss10k / 1024;
    st.counters["RSS_100k_MiB"] = rss100k / 1024;
    st.counters["RSS_growth_KiB"] = rss100k - rss10k;
}
BENCHMARK(ScriptLoopWaitingEachStep)->Unit(benchmark::kMillisecond)->Iterations(1);

// A loop of 100,000 turns in a waiting function, each calling: a function of the script by its
// name, a native by its name, an array's method, and, through a parameter, a function of the
// script and a native (the call through a value decided as it runs). Time per turn.
void ScriptCallsByNameAndThroughValues(benchmark::State& st) {
    NoGame ng;
    const char* bodies[] = {"n = inc(n);", "n = floor(n);", "a.push(i);", "n = apply(inc, n);", "n = apply(floor, n);"};
    const char* names[] = {"ns_byName", "ns_native", "ns_method", "ns_valueScript", "ns_valueNative"};
    const int turns = bench_main::soak(100000, 10000);
    for (auto _ : st) {
        for (size_t b = 0; b < std::size(bodies); b++) {
            auto s = make(std::string("function inc(v) { return v + 1; }\nfunction apply(g, x) { return g(x); }\n"
                                      "function main() { var n = 0; var a = []; for (i in 0...") +
                          std::to_string(turns) + ") " + bodies[b] + " }");
            bool done = false;
            auto t0 = std::chrono::steady_clock::now();
            s->call(rt::String("main"), {}, [&] { done = true; });
            st.counters[names[b]] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / turns;
            if (!done) st.SkipWithError("the loop did not end");
            s->dispose();
        }
    }
}
BENCHMARK(ScriptCallsByNameAndThroughValues)->Unit(benchmark::kMillisecond)->Iterations(1);

// N threads (the argument) each waiting a frame for good, started by a loop of async: the time of
// a frame per thread, which stays the same from 1,000 threads to 10,000.
void ScriptThreadsWaitingEachFrame(benchmark::State& st) {
    NoGame ng;
    const int n = int(st.range(0));
    auto s = make("function idle() { while (true) wait(0); }\n"
                  "function main() { for (i in 0...count) async(idle()); }");
    s->setVar(rt::String("count"), rt::Value(n));
    s->call(rt::String("main"), {}, [] {});
    hxd::Timer::deltaT = 1.0 / 60;
    s->waitQueue().update(1);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) s->waitQueue().update(1);
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    st.counters["ns_per_thread"] = ns / (double(st.iterations()) * n);
    s->dispose();
}
BENCHMARK(ScriptThreadsWaitingEachFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1,000 lines: 100 functions of waits, branches, loops and calls.
std::string thousandLines() {
    std::string t;
    for (int f = 0; f < 100; f++) {
        std::string n = std::to_string(f);
        t += "function scene" + n + "(who) {\n";
        t += "\tvar count = ident(" + n + ");\n";
        t += "\tif( count > 3 && hasSkip([1, 2], count) )\n";
        t += "\t\twait(0.5);\n";
        t += "\tfor( i in [1, 2, 3] ) {\n";
        t += "\t\tcount += round(i * 1.5);\n";
        t += "\t\twait(0.1);\n";
        t += "\t}\n";
        t += "\treturn fmt(\"$ done\", count);\n";
        t += "}\n";
    }
    return t;
}

void ScriptLoadThousandLines(benchmark::State& st) {
    NoGame ng;
    std::string text = thousandLines();
    for (auto _ : st) {
        auto s = make(text);
        s->dispose();
    }
}
BENCHMARK(ScriptLoadThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace script_bench
