#!/usr/bin/env bash
# Checks that sources can share a unity batch: no `using` declaration, directive or alias at global
# scope and no macro left defined at the end of a source (either would reach the sources after it
# in the batch), and no #include inside braces (a header included mid-file would open inside the
# file's namespace when its guard is still unset). Prints each offending line as FILE:LINE: TEXT
# and fails if there is any. Run by CTest; needs only awk.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! find src tests bench tools fuzz -name '*.cpp' -print0 | sort -z | xargs -0 awk '
  # A macro that a source defines and never undefines.
  function leftDefined(   m) {
    for (m in defined) { print defined[m]; bad = 1 }
    split("", defined)
  }
  FNR == 1 { leftDefined(); depth = 0; block = 0 }
  /^[ \t]*#[ \t]*define[ \t]/ {
    m = $0; sub(/^[ \t]*#[ \t]*define[ \t]+/, "", m); sub(/[^A-Za-z0-9_].*/, "", m)
    defined[m] = FILENAME ":" FNR ": " $0
  }
  /^[ \t]*#[ \t]*undef[ \t]/ {
    m = $0; sub(/^[ \t]*#[ \t]*undef[ \t]+/, "", m); sub(/[^A-Za-z0-9_].*/, "", m)
    delete defined[m]
  }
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
  END { leftDefined(); exit bad }'; then
  echo "check-unity: the lines above would reach other sources of a unity batch" >&2
  exit 1
fi
echo "check-unity: every source can share a unity batch"
