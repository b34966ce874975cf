// Benchmark entry: registers the classes and runs the static initialisers first, on the game's
// large stack, as the program does, and runs the closing steps the benchmark files added. In the
// smoke mode (bench_main.h) the benchmarks run for one iteration each, through a reporter that
// counts the ones that reported an error.
#include "bench_main.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/StartupOrder.h"
#include "rt/Class.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

namespace bench_main {
namespace {
std::vector<std::function<void()>>& steps() {
    static std::vector<std::function<void()>> s;
    return s;
}
}  // namespace

void atEnd(std::function<void()> step) { steps().push_back(std::move(step)); }

bool smoke() {
    static const bool on = [] {
        const char* v = std::getenv("QV_BENCH_SMOKE");
        return v && *v && std::string(v) != "0";
    }();
    return on;
}

int iterations(int n) { return smoke() ? 1 : n; }

int soak(int n, int smokeN) { return smoke() ? smokeN : n; }

namespace {
// The console's report, counting the benchmarks that reported an error; in colours on a terminal
// only (a test's log is read as text).
class SmokeReporter : public benchmark::ConsoleReporter {
public:
    SmokeReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    int failed = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) failed += r.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

}  // namespace bench_main

int main(int argc, char** argv) {
    // --help: this program's usage line, then the benchmark library's options (it prints them and
    // ends the program).
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help")
            std::printf("usage: %s [--benchmark_filter=REGEX] [the benchmark library's options below]\n"
                        "  QV_BENCH_SMOKE=1: each benchmark set up and run once, the long runs cut short\n",
                        std::filesystem::path(argv[0]).filename().c_str());
    return rt::runWithStack(rt::kGameStackSize, [&] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        // The smoke mode's one iteration: a minimum time of 0 ends each benchmark after its first
        // (later arguments still override it).
        std::vector<char*> args(argv, argv + argc);
        std::string once = "--benchmark_min_time=0";
        if (bench_main::smoke()) args.insert(args.begin() + 1, once.data());
        int n = int(args.size());
        args.push_back(nullptr);
        benchmark::Initialize(&n, args.data());
        if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
        bench_main::SmokeReporter reporter;
        if (bench_main::smoke())
            benchmark::RunSpecifiedBenchmarks(&reporter);
        else
            benchmark::RunSpecifiedBenchmarks();
        auto& steps = bench_main::steps();
        while (!steps.empty()) {
            auto step = std::move(steps.back());
            steps.pop_back();
            step();
        }
        benchmark::Shutdown();
        if (reporter.failed) {
            std::fprintf(stderr, "%d benchmark(s) reported an error\n", reporter.failed);
            return 1;
        }
        return 0;
    });
}
