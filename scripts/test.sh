#!/usr/bin/env bash
# Sets up, builds everything once under AddressSanitizer and UndefinedBehaviorSanitizer (unity
# build, precompiled headers) into build-asan/ and runs every test case there: one build, and
# every test runs where memory and undefined-behaviour faults show. The benchmarks are built too
# (so they keep compiling) but not run.
# Its options are in scripts/ci-options.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

source scripts/ci-options.sh
# A folder configured with other options (another compiler, above all) starts afresh: CMake drops
# its whole cache when the compiler changes, and the options with it.
if [ -f build-asan/CMakeCache.txt ] && [ "$(cat build-asan/ci-options.txt 2>/dev/null)" != "${qv_ci_options[*]}" ]; then
  rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
fi
cmake -S . -B build-asan -G Ninja "${qv_ci_options[@]}" > /dev/null
echo "${qv_ci_options[*]}" > build-asan/ci-options.txt
# The cores the build runs on: scripts/ci-cost.sh works out the build's wall time from .ninja_log
# with them.
echo "$jobs" > build-asan/ci-cores.txt
ninja -C build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
