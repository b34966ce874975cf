#!/usr/bin/env bash
# Runs each benchmark script of bench/script/vs-lua/ with our interpreter and with Lua 5.4, side by
# side: the two runs of a pair alternate, every run pinned to one core, and the median processor
# time (user + system) of each side over the runs counts. Prints the medians and their ratio
# ours/Lua. With COUNT=1 it counts instructions instead (valgrind's callgrind, the whole process,
# less the count of an empty script on the same side; the median of COUNT_RUNS=3 runs, as Lua's
# count moves by a few percent with where its tables land).
#   bench/script/vs-lua.sh [path to qornval-script]   (RUNS=7 CORE=<last core> by default;
#   ONLY=name runs one pair; COUNT=1 counts instructions)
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

# Fails unless the two sides of a pair print the same.
same_output() {
  local a b
  a=$("$ours" "$1.hx") b=$("$lua" "$1.lua")
  [ "$a" = "$b" ] || { echo "$(basename "$1"): the outputs differ: ours '$a', Lua '$b'" >&2; exit 1; }
}

# Instructions of a run (the whole process), the median of COUNT_RUNS runs; the output is discarded.
counted() {
  local c=()
  for ((r = 0; r < ${COUNT_RUNS:-3}; r++)); do
    c+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }')")
  done
  median "${c[@]}"
}

# The median of the numbers given (the mean of the middle two for an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ -n "${COUNT:-}" ]; then
  command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
  empty="$(mktemp -d)"
  trap 'rm -rf "$empty"' EXIT
  : >"$empty/empty.hx"
  : >"$empty/empty.lua"
  base_ours=$(counted "$ours" "$empty/empty.hx") base_lua=$(counted "$lua" "$empty/empty.lua")
  printf '%-12s %14s %14s %7s\n' bench ours_instr lua_instr ratio
  for hx in "$here"/vs-lua/*.hx; do
    name="$(basename "$hx" .hx)"
    [ -z "${ONLY:-}" ] || [ "$ONLY" = "$name" ] || continue
    same_output "$here/vs-lua/$name"
    c_ours=$(($(counted "$ours" "$hx") - base_ours))
    c_lua=$(($(counted "$lua" "$here/vs-lua/$name.lua") - base_lua))
    printf '%-12s %14d %14d %7.2f\n' "$name" "$c_ours" "$c_lua" "$(awk -v a="$c_ours" -v b="$c_lua" 'BEGIN { print a / b }')"
  done
  exit 0
fi

printf '%-12s %9s %9s %7s\n' bench ours_s lua_s ratio
for hx in "$here"/vs-lua/*.hx; do
  name="$(basename "$hx" .hx)"
  [ -z "${ONLY:-}" ] || [ "$ONLY" = "$name" ] || continue
  same_output "$here/vs-lua/$name"
  t_ours=() t_lua=()
  for ((r = 0; r < runs; r++)); do
    t_ours+=("$(timed "$ours" "$hx")")
    t_lua+=("$(timed "$lua" "$here/vs-lua/$name.lua")")
  done
  m_ours=$(median "${t_ours[@]}") m_lua=$(median "${t_lua[@]}")
  printf '%-12s %9.3f %9.3f %7.2f\n' "$name" "$m_ours" "$m_lua" "$(awk -v a="$m_ours" -v b="$m_lua" 'BEGIN { print a / b }')"
done
