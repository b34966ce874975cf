#!/usr/bin/env bash
# Configures and builds into build/ (programs in build/bin/). Extra arguments go to CMake.
# The build compiles without a warning: when the compiler or the linker warned, the script repeats
# the warnings at the end and fails (the programs are built all the same). ninja's output is kept
# in build/ninja.log.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
ninja -C build | tee build/ninja.log
if grep -q ': warning: ' build/ninja.log; then
  echo >&2
  grep ': warning: ' build/ninja.log >&2
  echo "build.sh: $(grep -c ': warning: ' build/ninja.log) warning(s) above: the build compiles without a warning" >&2
  exit 1
fi
