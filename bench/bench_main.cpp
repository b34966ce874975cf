// Benchmark entry: registers the classes and runs the static initialisers first, on the game's
// large stack, as the program does.
#include <benchmark/benchmark.h>

#include "app/StartupOrder.h"
#include "rt/Class.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

int main(int argc, char** argv) {
    return rt::runWithStack(rt::kGameStackSize, [&] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
