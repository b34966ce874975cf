#!/usr/bin/env bash
# A game benchmark ends on SIGTERM, as the game does: started on one benchmark run for a long
# time, it is sent SIGTERM once its game is mounted (its folder qv_<tag>_<pid> in the temporary
# folder is made after the engine, and with it the platform library, is up) and must end within
# ten seconds.
# Run by CTest (the entry `bench_game_ends_on_sigterm`).
#   scripts/check-bench-sigterm.sh BENCH_PROGRAM BENCHMARK
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/check-bench-sigterm.sh BENCH_PROGRAM BENCHMARK" >&2; exit 2; }
bench=$1
name=$2
tmp=${TMPDIR:-/tmp}
out=$(mktemp "$tmp/qv_bench_sigterm_XXXXXX")
"$bench" --benchmark_filter="^$name\$" --benchmark_min_time=100000 < /dev/null > "$out" 2>&1 &
pid=$!
trap 'rm -rf "$out" "$tmp"/qv_*_"$pid"' EXIT
mounted() { compgen -G "$tmp/qv_*_$pid" > /dev/null; }
for ((i = 0; i < 1800; i++)); do
  mounted && break
  kill -0 "$pid" 2> /dev/null || { echo "FAILED: $bench ended before its game was mounted"; cat "$out"; exit 1; }
  sleep 0.1
done
mounted || { echo "FAILED: $bench mounted no game in three minutes"; kill -KILL "$pid"; exit 1; }
kill -TERM "$pid"
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
  kill -KILL "$pid"
  echo "FAILED: $bench went on ten seconds after SIGTERM"
  exit 1
fi
wait "$pid"
status=$?
echo "$bench ended on SIGTERM (status $status)"
[ "$status" -eq 143 ]
