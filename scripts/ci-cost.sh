#!/usr/bin/env bash
# What .ci/run costs on a machine of N cores (QV_COST_CORES, 2 by default), worked out from what a
# run left behind, without building or testing again:
# - the build: its CPU time divided among the cores. The CPU time is scripts/build-cost.sh --ci's
#   (its folder, build-cost/ unless QV_COST_DIR names another, when it was configured as CI's),
#   else the summed durations of the last build's steps in the build folder's .ninja_log (right
#   for a build that had the machine to itself);
# - the test run: every CTest entry of the last run (Testing/Temporary/LastTest.log), a batch
#   entry costing the CPU time of its cases (the case files' "qv-case-cost" lines, see
#   tests/test_main.cpp: the processes a case starts are counted in, and a busy machine does not
#   inflate it as it does wall time) and the rest of its measured time (the program's start and
#   end), spread over the cores as ctest does with its cost data, the longest first, each to the
#   core free first.
# Prints both, their sum, the build's ten slowest steps and the run's ten slowest entries and cases.
# Usage: scripts/ci-cost.sh [build folder, build-asan by default]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
cores=${QV_COST_CORES:-2}
cost_dir=${QV_COST_DIR:-build-cost}
log="$dir/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "ci-cost: no $log (run the tests in $dir first)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The build's steps: "seconds name", and where they come from.
if [ -f "$cost_dir/total.txt" ] && grep -q '^QV_SANITIZE:STRING=address,undefined' "$cost_dir/CMakeCache.txt" 2>/dev/null; then
  build_cpu=$(awk '{ print $1 + $2 }' "$cost_dir/total.txt")
  cp "$cost_dir/units.txt" "$tmp/steps.txt"
  build_from="the CPU time scripts/build-cost.sh --ci measured in $cost_dir/"
else
  # .ninja_log: "start end mtime output hash" in milliseconds, a line per output (a step of
  # several outputs has as many lines, with the same times); a step built again appears again,
  # the last line counting.
  awk '!/^#/ { step[$4] = $1 " " $2 }
    END {
      for (o in step) if (!(step[o] in seen)) { seen[step[o]] = 1; split(step[o], t, " "); print (t[2] - t[1]) / 1000, o }
    }' "$dir/.ninja_log" > "$tmp/steps.txt"
  build_cpu=$(awk '{ s += $1 } END { print s + 0 }' "$tmp/steps.txt")
  build_from="the summed step times of $dir/.ninja_log"
fi

# The entries of the last run: "name seconds" (wall time).
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3 }
  /^Test time = / && name != "" { print name, $4; name = "" }
' "$log" > "$tmp/entries.txt"

# The cases: "layer case cpu wall shard" from the case files ("-" for a file without its cost).
: > "$tmp/cases.txt"
for f in "$dir"/test-cases/*/*.txt; do
  [ -e "$f" ] || continue
  layer=$(basename "$(dirname "$f")")
  awk -v layer="$layer" -v name="$(basename "$f" .txt)" '
    BEGIN { cpu = wall = shard = "-" }
    /^qv-case-cost: / { wall = $2; cpu = $5; if ($8 == "shard") shard = $9 }
    END { print layer, name, cpu, wall, shard }' "$f" >> "$tmp/cases.txt"
done

awk -v cores="$cores" -v build_cpu="$build_cpu" -v build_from="$build_from" -v tmp="$tmp" '
  FILENAME ~ /cases.txt$/ {
    iscase[$1 "." $2] = 1
    if ($3 == "-") next
    entry = $1 ".batch" ($5 == "-" ? "" : "." $5)
    cpu[entry] += $3; wall[entry] += $4
    printf "%.1f %.1f %s.%s\n", $3, $4, $1, $2 > (tmp "/case-costs.txt")
    next
  }
  {
    name = $1; t = $2
    if (name in iscase) next  # a case entry reads its file back: no cost of its own
    n++; names[n] = name; secs[n] = t; from[n] = "wall"
  }
  END {
    # A batch: the CPU time of its cases, and the rest of its time (the start and end of the program,
    # outside every case) as it was measured.
    for (i = 1; i <= n; i++)
      if (names[i] in cpu) {
        rest = secs[i] - wall[names[i]]
        secs[i] = cpu[names[i]] + (rest > 0 ? rest : 0); from[i] = "CPU"
      }
    # Longest first, each to the core that is free first.
    for (i = 1; i <= n; i++) order[i] = i
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && secs[order[j]] > secs[order[j - 1]]; j--) { k = order[j]; order[j] = order[j - 1]; order[j - 1] = k }
    for (c = 1; c <= cores; c++) free_at[c] = 0
    for (i = 1; i <= n; i++) {
      best = 1
      for (c = 2; c <= cores; c++) if (free_at[c] < free_at[best]) best = c
      free_at[best] += secs[order[i]]
      total += secs[order[i]]
    }
    span = 0
    for (c = 1; c <= cores; c++) if (free_at[c] > span) span = free_at[c]
    build = build_cpu / cores
    printf ".ci/run on %d cores:\n", cores
    printf "  build: %.0f CPU-seconds / %d = %.1f min (from %s)\n", build_cpu, cores, build / 60, build_from
    printf "  tests: %.0f s of %d entries = %.1f min on %d cores (%.0f s of work)\n", span, n, span / 60, cores, total
    printf "  in all: %.1f min\n", (build + span) / 60
    print "ten slowest entries of the test run (seconds):"
    for (i = 1; i <= n && i <= 10; i++) printf "  %7.1f %-4s %s\n", secs[order[i]], from[order[i]], names[order[i]]
  }' "$tmp/cases.txt" "$tmp/entries.txt"
if [ -s "$tmp/case-costs.txt" ]; then
  echo "ten slowest cases (CPU-seconds, wall seconds):"
  sort -rn "$tmp/case-costs.txt" | head -10 | awk '{ printf "  %7.1f %7.1f  %s\n", $1, $2, $3 }'
fi
echo "ten slowest build steps (seconds):"
sort -rn "$tmp/steps.txt" | head -10 | awk -v root="$(pwd)/" '{ sub(root, "", $2); printf "  %7.1f  %s\n", $1, $2 }'
