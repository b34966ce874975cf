#!/usr/bin/env bash
# Writes tests/<layer>/case-costs.txt, the CPU-seconds each case of a sharded layer took in the
# last full run of a build folder (its case files' "qv-case-cost" lines, tests/test_main.cpp), by
# which cmake/test-cases.cmake evens out the layer's shards. CI runs the sanitizer build, whose
# costs are the ones to keep; the list says which build it was measured in.
#   scripts/case-costs.sh [build folder, build-asan by default] [layer, play by default]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
layer=${2:-play}
cases="$dir/test-cases/$layer"
out="tests/$layer/case-costs.txt"
ls "$cases"/*.txt > /dev/null 2>&1 || { echo "case-costs: no case files in $cases (run the tests in $dir first)" >&2; exit 1; }
build=plain
grep -q '^QV_SANITIZE:STRING=address' "$dir/CMakeCache.txt" 2>/dev/null && build=sanitizer
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
for f in "$cases"/*.txt; do
  awk -v name="$(basename "$f" .txt)" '/^qv-case-cost: / { printf "%s %.2f\n", name, $5 }' "$f"
done | LC_ALL=C sort > "$tmp"
{
  echo "# CPU-seconds of each case of tests/$layer in the $build build, by which the layer's shards"
  echo "# are evened out (cmake/test-cases.cmake). Written by scripts/case-costs.sh; a case missing"
  echo "# here costs the mean."
  cat "$tmp"
} > "$out"
echo "case-costs: $(wc -l < "$tmp") cases of $layer from $dir ($build build) in $out"
