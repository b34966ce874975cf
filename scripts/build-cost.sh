#!/usr/bin/env bash
# Measures what a full build costs: configures a fresh build folder (build-cost/ unless
# QV_COST_DIR names another), builds everything with the compilers themselves (the compiler
# cache is bypassed: CCACHE_DISABLE=1 and /usr/bin/gcc, /usr/bin/g++, so every unit is really
# compiled) and prints the CPU time of the whole build, the number of compiled units, the CPU
# time per thousand lines of source and tests, and the ten slowest units with their seconds.
# Extra arguments go to CMake (-DCMAKE_UNITY_BUILD=ON measures the unity build); --ci as the first
# argument measures the configuration CI builds (scripts/ci-options.sh, its compiler, clang,
# included). Quote both figures: CI's is what the 2-core budget pays, the per-source one what a
# developer's full build pays.
# QV_COST_JOBS sets ninja's parallelism (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${QV_COST_DIR:-build-cost}
jobs=${QV_COST_JOBS:-3}
export CCACHE_DISABLE=1
ci=()
if [ "${1:-}" = "--ci" ]; then
  shift
  source scripts/ci-options.sh
  ci=("${qv_ci_options[@]}")
fi

rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
log="$dir/unit-times.txt"
: > "$log"

# Each compilation runs under a launcher that appends "user system output" to the log.
launcher="$dir/time-unit.sh"
cat > "$launcher" <<EOF
#!/usr/bin/env bash
out=""
prev=""
for a in "\$@"; do
  [ "\$prev" = "-o" ] && out=\$a
  prev=\$a
done
exec /usr/bin/time -a -o "$log" -f "%U %S \$out" "\$@"
EOF
chmod +x "$launcher"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=/usr/bin/gcc -DCMAKE_CXX_COMPILER=/usr/bin/g++ \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  "${ci[@]}" "$@" > "$dir/configure.txt"

# The whole build's CPU time is what ninja's children used (compiling, linking, packing).
start=$(date +%s.%N)
/usr/bin/time -o "$dir/total.txt" -f "%U %S" ninja -C "$dir" -j "$jobs" > "$dir/ninja.txt"
end=$(date +%s.%N)

lines=$(find src tests bench tools \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) -print0 | xargs -0 cat | wc -l)
awk -v lines="$lines" -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" -v jobs="$jobs" -v root="$dir/" '
  FNR == NR { total = $1 + $2; next }
  # Compilations only (objects, precompiled headers); links are counted in the total.
  $3 ~ /\.o$/ || $3 ~ /\.gch$/ {
    t = $1 + $2; n++; units += t
    name = $3; sub(root, "", name)
    print t, name > "/dev/stderr"
  }
  END {
    printf "full build: %.0f CPU-seconds (%.1f CPU-minutes), %.0f s of wall time at -j%s\n", total, total / 60, wall, jobs
    printf "compiled units: %d (%.0f CPU-seconds), links and the rest: %.0f CPU-seconds\n", n, units, total - units
    printf "source and tests: %d lines, %.1f CPU-seconds per thousand lines\n", lines, total / (lines / 1000)
  }' "$dir/total.txt" "$log" 2> "$dir/units.txt"
echo "ten slowest units (CPU-seconds):"
sort -rn "$dir/units.txt" | head -10 | awk '{ printf "  %6.1f  %s\n", $1, $2 }'
