#!/usr/bin/env bash
# Runs the commands that README.md's "Run" and "Tools" sections give (their indented code lines), as
# a new user would on a machine without a display and with a fresh home folder, over a build folder,
# and checks that each ends with status 0 and prints nothing on the error output. Each line runs on
# its own from a copy of the source folder whose build/ is the build folder given. A command whose
# program takes --frames (the game, the tools that open a window) runs for 10 frames unless it names
# its own count. scripts/run.sh runs as it is, but for its set-up and build steps (the build is there
# already). Also checks that every program of the build's bin/ is named in the Tools section
# (`qv_tests_<layer>` names those of a pattern). Prints each failure and fails if there is any. Run
# by CTest.
#   scripts/check-readme.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/check-readme.sh BUILD_DIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
readme="$src/README.md"
tmp=$(mktemp -d /tmp/qv_readme_XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# A section's text: from its "## NAME" heading to the next heading of that level.
section() { awk -v name="## $1" '/^## / { inside = ($0 == name) } inside' "$readme"; }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The source folder as the commands see it: every entry of the source, build/ the build folder, and
# scripts/ whose set-up and build steps do nothing.
root="$tmp/root"
mkdir -p "$root/scripts" "$tmp/home"
for e in "$src"/* "$src"/.[!.]*; do
  [ -e "$e" ] || continue
  case "$(basename "$e")" in build | build-* | scripts) ;; *) ln -s "$e" "$root/$(basename "$e")" ;; esac
done
ln -s "$build" "$root/build"
for s in "$src"/scripts/*; do ln -s "$s" "$root/scripts/$(basename "$s")"; done
for s in setup.sh build.sh; do
  rm "$root/scripts/$s"
  printf '#!/usr/bin/env bash\n# The build is there already.\n' > "$root/scripts/$s"
  chmod +x "$root/scripts/$s"
done

# No display, a home of its own, the silent sound driver; the user's choices of drivers dropped.
clean_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u XDG_DATA_HOME
  -u SDL_VIDEODRIVER -u ALSOFT_LOGLEVEL HOME="$tmp/home" ALSOFT_DRIVERS=null PATH="$build/bin:$PATH")

commands=$( { section Run; section Tools; } | sed -n 's/^    \([^ ].*\)$/\1/p')
[ -n "$commands" ] || fail "no command in the Run and Tools sections"
while IFS= read -r cmd; do
  # The program of the line's last command, and whether it takes --frames.
  last=${cmd##*&& }
  read -r -a words <<< "$last"
  program=${words[0]}
  [ "$program" = bash ] && [ "${words[1]:-}" = scripts/run.sh ] && program=qornval
  program=$(basename "$program")
  run="$cmd"
  if [[ " $last " != *" --frames "* ]] && (cd "$root" && "${clean_env[@]}" "$build/bin/$program" --help 2>/dev/null) | grep -q -- '--frames'; then
    run="$cmd --frames 10"
  fi
  out="$tmp/out" err="$tmp/err"
  status=0
  (cd "$root" && "${clean_env[@]}" timeout -k 5 300 bash -c "$run") < /dev/null > "$out" 2> "$err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$err" ]; then
    fail "$cmd (status $status)"
    tail -n 20 "$err" | sed 's/^/    /'
  fi
done <<< "$commands"

# Every program of bin/ named in the Tools section, as itself or by a pattern `<...>`.
tools=$(section Tools)
patterns=$(grep -o '`[A-Za-z0-9_-]*<[a-z]*>[A-Za-z0-9_-]*[` ]' <<< "$tools" | tr -d '` ' | sed 's/<[a-z]*>/[A-Za-z0-9_]*/' | sort -u || true)
for p in "$build"/bin/*; do
  [ -f "$p" ] && [ -x "$p" ] || continue
  name=$(basename "$p")
  grep -q -- "\`$name[\` ]" <<< "$tools" && continue
  named=0
  while IFS= read -r pat; do
    [ -n "$pat" ] && [[ "$name" =~ ^${pat}$ ]] && named=1
  done <<< "$patterns"
  [ "$named" -eq 1 ] || fail "$name, in bin/, is not named in the README's Tools section"
done

count=$(grep -c . <<< "$commands" || true)
echo "README: $count commands run; $failures failure(s)"
[ "$failures" -eq 0 ]
