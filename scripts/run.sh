#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the program (--frames N, --documents DIR).
# The program finds its resource folder, build/, where the build leaves res.pak (made from
# samples/res), from its own location; relative paths among the arguments are taken from the
# folder this script was started in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && scripts/setup.sh && scripts/build.sh)
exec "$root/build/bin/qornval" "$@"
