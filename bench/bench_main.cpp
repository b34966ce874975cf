// Benchmark entry: registers the classes and runs the static initialisers first, on the game's
// large stack, as the program does, and runs the closing steps the benchmark files added.
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

}  // namespace bench_main

int main(int argc, char** argv) {
    // --help: this program's usage line, then the benchmark library's options (it prints them and
    // ends the program).
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help")
            std::printf("usage: %s [--benchmark_filter=REGEX] [the benchmark library's options below]\n",
                        std::filesystem::path(argv[0]).filename().c_str());
    return rt::runWithStack(rt::kGameStackSize, [&] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        auto& steps = bench_main::steps();
        while (!steps.empty()) {
            auto step = std::move(steps.back());
            steps.pop_back();
            step();
        }
        benchmark::Shutdown();
        return 0;
    });
}
