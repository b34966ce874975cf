#!/usr/bin/env bash
# Writes a picture of every level of the sample in every period at 1280 x 720, after 120 and after
# 400 frames, into a folder for review: OUT/<level>-<period>-<frames>.png. Runs the game of a build
# (build/ by default) headless, each level in a process of its own, several side by side.
# usage: scripts/level-pictures.sh OUT [BUILD] [LEVEL[:PERIOD]...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUT [BUILD] [LEVEL[:PERIOD]...]" >&2; exit 2; }
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
build=$(realpath "${2:-build}")
shift $(( $# >= 2 ? 2 : 1 ))
[ -x "$build/bin/qornval" ] || { echo "$0: no game in $build/bin: build first" >&2; exit 1; }
mkdir -p "$out"

# Every level and period of the level sources ("NAME:PERIOD"), unless some are named.
levels=("$@")
if [ ${#levels[@]} -eq 0 ]; then
  mapfile -t levels < <(awk '/^level / { name = $2 } /^variant / && name != "" { print name ":" $2 }' \
    samples/content/levels/*.level)
fi

docs=$(mktemp -d)
trap 'rm -rf "$docs"' EXIT
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
one() {
  local level=$1 frames=$2 label=${1//:/-}
  mkdir -p "$docs/$label-$frames"
  if ! "$build/bin/qornval" --window 1280x720 --documents "$docs/$label-$frames" --level "$level" \
      --frames "$frames" --screenshot "$out/$label-$frames.png" > "$docs/$label-$frames.log" 2>&1; then
    echo "$level after $frames frames: failed" >&2
    sed 's/^/  /' "$docs/$label-$frames.log" >&2
  fi
}
export -f one
export build out docs
for l in "${levels[@]}"; do
  printf '%s 120\n%s 400\n' "$l" "$l"
done | xargs -P "${QV_PICTURE_JOBS:-4}" -n 2 bash -c 'one "$0" "$1"'
echo "$(ls "$out"/*.png 2>/dev/null | wc -l) pictures in $out"
