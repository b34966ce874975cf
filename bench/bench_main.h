// Benchmark entry's closing steps: what a benchmark file opens for the whole process (the game
// benches' engine and sound device) it closes after the last benchmark, as the program does at exit.
#pragma once

#include <functional>

namespace bench_main {

// Runs `step` once the benchmarks are done, on the game's stack, before the process ends; steps
// run in the reverse order of their adding.
void atEnd(std::function<void()> step);

}  // namespace bench_main
