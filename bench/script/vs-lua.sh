#!/usr/bin/env bash
# Runs each benchmark script of bench/script/vs-lua/ with our interpreter and with Lua 5.4, side by
# side: the two runs of a pair alternate, every run pinned to one core, and the median processor
# time (user + system) of each side over the runs counts. Prints the medians and their ratio
# ours/Lua.
#   bench/script/vs-lua.sh [path to qornval-script]   (RUNS=7 CORE=<last core> by default;
#   ONLY=name runs one pair)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ours="${1:-$here/../../build/bin/qornval-script}"
lua="${LUA:-lua5.4}"
runs="${RUNS:-7}"
core="${CORE:-$(($(nproc) - 1))}"
[ -x "$ours" ] || { echo "no interpreter at $ours (build qornval-script first)" >&2; exit 2; }
command -v "$lua" >/dev/null || { echo "$lua is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

# Processor time (user + system) of one run in seconds, which other work on the machine
# disturbs less than wall time; the output is discarded.
timed() {
  local TIMEFORMAT='%U %S' t
  t=$( { time taskset -c "$core" "$@" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.4f", p[1] + p[2] }'
}

# The median of the numbers given (the mean of the middle two for an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-12s %9s %9s %7s\n' bench ours_s lua_s ratio
for hx in "$here"/vs-lua/*.hx; do
  name="$(basename "$hx" .hx)"
  [ -z "${ONLY:-}" ] || [ "$ONLY" = "$name" ] || continue
  t_ours=() t_lua=()
  for ((r = 0; r < runs; r++)); do
    t_ours+=("$(timed "$ours" "$hx")")
    t_lua+=("$(timed "$lua" "$here/vs-lua/$name.lua")")
  done
  m_ours=$(median "${t_ours[@]}") m_lua=$(median "${t_lua[@]}")
  printf '%-12s %9.3f %9.3f %7.2f\n' "$name" "$m_ours" "$m_lua" "$(awk -v a="$m_ours" -v b="$m_lua" 'BEGIN { print a / b }')"
done
