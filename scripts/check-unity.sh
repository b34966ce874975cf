#!/usr/bin/env bash
# Checks that sources can share a unity batch: no `using` declaration, directive or alias at global
# scope (it would reach the sources after it in the batch) and no #include inside braces (a header
# included mid-file would open inside the file's namespace when its guard is still unset). Prints
# each offending line as FILE:LINE: TEXT and fails if there is any. Run by CTest; needs only awk.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! find src tests bench tools fuzz -name '*.cpp' -print0 | sort -z | xargs -0 awk '
  FNR == 1 { depth = 0; block = 0 }
  {
    line = $0
    # Comments and literals do not count: drop block comments, line comments, strings, chars.
    if (block) { if (sub(/.*\*\//, "", line)) block = 0; else next }
    gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, "", line)
    if (match(line, /\/\*/)) { line = substr(line, 1, RSTART - 1); block = 1 }
    gsub(/\\\\/, "", line)
    gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
    gsub(/'\''([^'\''\\]|\\.)*'\''/, "0", line)
    sub(/\/\/.*/, "", line)
    if (depth == 0 && line ~ /^[ \t]*using[ \t]/) { print FILENAME ":" FNR ": " $0; bad = 1 }
    if (depth > 0 && line ~ /^[ \t]*#[ \t]*include/) { print FILENAME ":" FNR ": " $0; bad = 1 }
    n = gsub(/\{/, "{", line); m = gsub(/\}/, "}", line)
    depth += n - m
    if (depth < 0) depth = 0
  }
  END { exit bad }'; then
  echo "check-unity: the lines above would reach other sources of a unity batch" >&2
  exit 1
fi
echo "check-unity: every source can share a unity batch"
