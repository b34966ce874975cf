#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the program (--frames N, --documents DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/bin/qornval "$@"
