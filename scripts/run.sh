#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the program (--frames N, --documents DIR).
# The program runs in build/, its resource folder, where the build leaves res.pak (made from
# samples/res); relative paths among the arguments are taken from there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
exec ./bin/qornval "$@"
