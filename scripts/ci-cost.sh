#!/usr/bin/env bash
# What .ci/run costs on a machine of N cores (QV_COST_CORES, 2 by default), worked out from what a
# run left behind, without building or testing again:
# - the build: scripts/build-cost.sh --ci's CPU time divided among the cores (its folder,
#   build-cost/ unless QV_COST_DIR names another, when it was configured as CI's), else the wall
#   time the steps of the build folder's .ninja_log take on the cores (below; right for a build
#   that had its cores to itself);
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
  build_wall=""
  cp "$cost_dir/units.txt" "$tmp/steps.txt"
  build_from="the CPU time scripts/build-cost.sh --ci measured in $cost_dir/"
else
  # .ninja_log: "start end mtime output hash" in milliseconds from the start of the ninja run that
  # wrote it, a line per output as its step ends (a step of several outputs has as many lines, with
  # the same times); each run appends its own, and a step built again appears again, the last line
  # counting. ninja runs more steps than cores at once (cores + 2; 3 on two cores, 2 on one), so
  # the steps' own durations overlap and stretch: their sum counts the same seconds several times.
  # Each step is charged instead its share of the machine while it ran (P cores shared by the a
  # steps running: min(a, P) / a of each second), and on N cores that share takes min(a, N) at
  # once: a log written on N cores gives back its own wall time, one from a larger machine the time
  # its work takes on N. P is QV_COST_LOG_CORES, else the cores scripts/test.sh recorded its build
  # ran on (ci-cores.txt), else a guess from the most steps the log's runs had at once (ninja's
  # default number of jobs undone), which a run that never had that many steps ready makes small.
  log_cores=${QV_COST_LOG_CORES:-}
  if [ -z "$log_cores" ] && [ -f "$dir/ci-cores.txt" ]; then
    log_cores=$(cat "$dir/ci-cores.txt")
  fi
  awk -v cores="$cores" -v log_cores="${log_cores:-0}" '
    !/^#/ {
      # A run starts where the end times, written in order, go back.
      if (n == 0 || $2 < last_end) runs++
      last_end = $2
      # The outputs of one step: its times and command hash.
      k = $1 " " $2 " " $5 " " runs
      if (!(k in step)) { n++; st[n] = $1; en[n] = $2; run[n] = runs; step[k] = n }
      last[$4] = step[k]
    }
    END {
      # The steps kept: those whose last line of an output it holds.
      for (o in last) if (!(last[o] in kept)) kept[last[o]] = o
      # The times where the number of running steps changes, per run, and the most at once.
      most = 0
      for (r = 1; r <= runs; r++) {
        m = 0
        for (i = 1; i <= n; i++) if (run[i] == r) { t[++m] = st[i]; t[++m] = en[i] }
        asort_n(t, m)
        for (k = 1; k < m; k++) {
          if (t[k + 1] == t[k]) continue
          a = 0
          for (i = 1; i <= n; i++) if (run[i] == r && st[i] <= t[k] && en[i] >= t[k + 1]) a++
          span[r, k] = t[k] " " t[k + 1] " " a
          if (a > most) most = a
        }
        intervals[r] = m
        delete t
      }
      p = log_cores > 0 ? log_cores : (most > 3 ? most - 2 : (most == 3 ? 2 : 1))
      for (i in kept) {
        w = 0
        for (k = 1; k < intervals[run[i]]; k++) {
          if (!((run[i], k) in span)) continue
          split(span[run[i], k], s, " ")
          if (s[1] < st[i] || s[2] > en[i] || s[3] == 0) continue
          a = s[3]
          w += (s[2] - s[1]) * (a < p ? a : p) / a / (a < cores ? a : cores)
        }
        printf "%.3f %.3f %s\n", (en[i] - st[i]) / 1000, w / 1000, kept[i]
      }
      print p > "/dev/stderr"
    }
    function asort_n(v, m,   i, j, x) {
      for (i = 2; i <= m; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
    }' "$dir/.ninja_log" > "$tmp/shares.txt" 2> "$tmp/log-cores.txt"
  awk '{ print $1, $3 }' "$tmp/shares.txt" > "$tmp/steps.txt"
  build_wall=$(awk '{ s += $2 } END { print s + 0 }' "$tmp/shares.txt")
  build_from="the steps of $dir/.ninja_log, built on $(cat "$tmp/log-cores.txt") cores"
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

awk -v cores="$cores" -v build_cpu="${build_cpu:-}" -v build_wall="$build_wall" -v build_from="$build_from" -v tmp="$tmp" '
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
    printf ".ci/run on %d cores:\n", cores
    if (build_wall != "") {
      build = build_wall
      printf "  build: %.1f min (from %s)\n", build / 60, build_from
    } else {
      build = build_cpu / cores
      printf "  build: %.0f CPU-seconds / %d = %.1f min (from %s)\n", build_cpu, cores, build / 60, build_from
    }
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
