// The collector's pauses while a level script keeps N containers alive (3,000 to 100,000: monsters,
// each an object whose function closes over it, three containers) and every frame makes and drops
// 2,000 effects of the same shape and replaces 200 of its monsters (so that collections of all
// of them come too). Each run reports the longest
// pause of the collector (`longest_ms`, which should stay under 2 ms however many are alive), the
// collections, their total time (`collect_ms`) and the most containers alive at a frame's end
// (`live`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_main.h"
#include "hscript/Collector.h"
#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "rt/Containers.h"
#include "rt/rt.h"

namespace {

std::string levelScript(int monsters, int frames) {
    return "var live = []; var M = " + std::to_string(monsters) +
           ";\n"
           "for (i in 0...M) { var m = { n : i }; m.hit = function() { return m.n; }; live.push(m); }\n"
           "var s = 0;\n"
           "for (frame in 0..." +
           std::to_string(frames) +
           ") {\n"
           "  for (k in 0...2000) { var e = { t : k }; e.tick = function() { e.t++; return e.t; }; s += e.tick(); }\n"
           "  for (r in 0...200) { var j = ((frame * 200 + r) * 7919) % M; var m = { n : j };\n"
           "    m.hit = function() { return m.n; }; live[j] = m; s += live[(j * 31) % M].hit(); }\n"
           "  frameEnd();\n"
           "}\n"
           "s";
}

void Pauses(benchmark::State& st) {
    int live = int(st.range(0));
    hscript::Parser parser;
    hscript::ExprRef tree = parser.parseString(rt::String(levelScript(live / 3, bench_main::soak(300, 3))));
    hscript::Collector::Stats stats;
    size_t alive = 0;
    for (auto _ : st) {
        auto interp = rt::create<hscript::Interp>();
        interp->variables[rt::String("frameEnd")] =
            rt::Value(rt::fn([&] { alive = std::max(alive, rt::Containers::live()); }));
        hscript::Collector::finish();
        hscript::Collector::resetStats();
        benchmark::DoNotOptimize(interp->execute(tree));
        stats = hscript::Collector::stats();
        interp->dispose();
    }
    st.counters["longest_ms"] = stats.longestMs;
    st.counters["collect_ms"] = stats.totalMs;
    st.counters["collections"] = double(stats.collections);
    st.counters["live"] = double(alive);
}

BENCHMARK(Pauses)->Arg(3000)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(bench_main::iterations(1));

}  // namespace
