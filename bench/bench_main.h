// Benchmark entry's closing steps: what a benchmark file opens for the whole process (the game
// benches' engine and sound device) it closes after the last benchmark, as the program does at exit.
// And the smoke mode: with QV_BENCH_SMOKE set (to anything but "" or "0"), every benchmark is set
// up and run for one iteration (an explicit count too, through `iterations`), the long runs are cut
// short (`soak`), and the program ends with status 1 when a benchmark reported an error. CTest runs
// every benchmark program so (bench_<layer>), so that none goes stale unseen.
#pragma once

#include <functional>

namespace bench_main {

// Runs `step` once the benchmarks are done, on the game's stack, before the process ends; steps
// run in the reverse order of their adding.
void atEnd(std::function<void()> step);

// Whether the program runs in the smoke mode (read once, at the first call: registration time).
bool smoke();
// A benchmark's explicit iteration count: `n`, or 1 in the smoke mode.
int iterations(int n);
// The frames (or rounds) of a long run inside one iteration: `n`, or `smokeN` in the smoke mode.
int soak(int n, int smokeN);

}  // namespace bench_main
