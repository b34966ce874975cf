#!/usr/bin/env bash
# Installs a build as a user would (`cmake --install BUILD --prefix DIR`, into a temporary prefix)
# and checks what it put there: the game and the maintainers' tools in bin/ and no test, benchmark
# or fuzz program; the packs in share/qornval/; the desktop entry, which desktop-file-validate
# accepts; the icon in each of the theme's sizes, as the installed generator draws it again. Then
# starts the installed game from another folder for 30 frames, with a relative QV_DOCUMENTS,
# QV_CLOUD and --screenshot, which must land in that folder, showing its version without the build
# tree's "(dev)", and once more without its packs, which must end in one line naming the folder
# searched, before the documents folder is made. The desktop entry of a prefix that holds the
# characters its Exec must escape is written too, and must say that prefix.
# Run by CTest (the entry `install`).
#   scripts/check-install.sh BUILD_DIR [CMAKE]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/check-install.sh BUILD_DIR [CMAKE]" >&2; exit 2; }
build=$(cd "$1" && pwd)
cmake=${2:-cmake}
tmp=$(mktemp -d /tmp/qv_install_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# A PNG file's "WxH" from its header; nothing for a file that is no PNG.
png_size() {
  [ "$(head -c 4 "$1" 2>/dev/null | tail -c 3)" = PNG ] || return 0
  local b
  read -r -a b <<< "$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }

# bin/: the game and the tools, nothing else of the build's bin/.
[ -x "$prefix/bin/qornval" ] || fail "bin/qornval is not installed"
for p in "$build"/bin/*; do
  name=$(basename "$p")
  case "$name" in
    qornval | qornval-*) [ -x "$prefix/bin/$name" ] || fail "bin/$name is not installed" ;;
    *) [ ! -e "$prefix/bin/$name" ] || fail "bin/$name is installed, but is no program of the game's" ;;
  esac
done
for f in res.pak res1.pak; do
  cmp -s "$build/$f" "$prefix/share/qornval/$f" || fail "share/qornval/$f is not the build's"
done

# The desktop entry and its icon.
entry="$prefix/share/applications/qornval.desktop"
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" > "$tmp/validate.log" 2>&1 || { fail "desktop-file-validate $entry"; cat "$tmp/validate.log"; }
  grep -qx "Exec=\"$prefix/bin/qornval\"" "$entry" || fail "the desktop entry does not start $prefix/bin/qornval"
  grep -qx "Icon=qornval" "$entry" || fail "the desktop entry names no icon qornval"
  grep -q "^Categories=Game;" "$entry" || fail "the desktop entry is not in the Game category"
else
  fail "share/applications/qornval.desktop is not installed"
fi
# The entry of a prefix holding the characters that Exec must escape, and a space, as the install
# writes it: inside Exec's quotes '"', '`' and '$' take a backslash, itself doubled as the entry's
# strings escape it, and '%' is doubled.
odd="$tmp/pre fix \"q\`v\$1%u"
DESTDIR="$tmp/dest" "$cmake" -DCMAKE_INSTALL_PREFIX="$odd" -P "$(dirname "$0")/../cmake/desktop-entry.cmake" > /dev/null
odd_entry="$tmp/dest$odd/share/applications/qornval.desktop"
exec_line="Exec=\"$(printf '%s' "$odd/bin/qornval" | sed -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')\""
desktop-file-validate "$odd_entry" > "$tmp/validate.log" 2>&1 || { fail "desktop-file-validate $odd_entry"; cat "$tmp/validate.log"; }
grep -Fqx "$exec_line" "$odd_entry" || { fail "the desktop entry of $odd does not start its bin/qornval ($exec_line)"; grep Exec "$odd_entry"; }
# The icon in each size, the same bytes as the generator draws again.
"$prefix/bin/qornval-samplegen" --icons "$(dirname "$0")/../samples" "$tmp/icons" || fail "qornval-samplegen --icons"
for n in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${n}x${n}/apps/qornval.png"
  [ "$(png_size "$icon")" = "${n}x${n}" ] || fail "no $n x $n PNG icon at $icon"
  cmp -s "$icon" "$tmp/icons/${n}x${n}/apps/qornval.png" || fail "the $n x $n icon differs from the generator's second drawing"
done

# The installed game, started from another folder: its paths are that folder's.
clean_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_DATA_HOME -u SDL_VIDEODRIVER
  HOME="$tmp/home" SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null)
mkdir -p "$tmp/elsewhere" "$tmp/home"
status=0
(cd "$tmp/elsewhere" && "${clean_env[@]}" QV_DOCUMENTS=docs QV_CLOUD=cloud timeout -k 5 300 "$prefix/bin/qornval" \
  --frames 30 --verbose --screenshot shot.png) < /dev/null > "$tmp/out" 2> "$tmp/err" || status=$?
if [ "$status" -ne 0 ] || ! grep -q "^qornval: 30 frames$" "$tmp/out"; then
  fail "the installed qornval, started from another folder, did not run 30 frames (status $status)"
  tail -n 20 "$tmp/err" | sed 's/^/    /'
fi
# An installed build without a build number shows its version alone, not the build tree's "(dev)".
grep -q "^qornval: version v[0-9][0-9.]*$" "$tmp/out" ||
  fail "the installed qornval does not show its version alone: $(grep "^qornval: version" "$tmp/out" || echo none)"
[ -f "$tmp/elsewhere/docs/props.sav" ] || fail "QV_DOCUMENTS=docs did not name the folder it was started in's docs/"
[ -d "$tmp/elsewhere/cloud" ] || fail "QV_CLOUD=cloud did not name the folder it was started in's cloud/"
[ -f "$tmp/elsewhere/shot.png" ] || fail "--screenshot shot.png did not land in the folder it was started in"

# Without its packs: one line that names the folder searched.
mv "$prefix/share/qornval/res.pak" "$tmp/res.pak"
status=0
(cd "$tmp/elsewhere" && "${clean_env[@]}" "$prefix/bin/qornval" --frames 2 --documents new-docs) < /dev/null > "$tmp/out" 2> "$tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "without res.pak the installed qornval ended with status $status, not 1"
[ "$(wc -l < "$tmp/err")" -eq 1 ] && grep -Fq "qornval: no res.pak in $prefix/share/qornval" "$tmp/err" ||
  { fail "without res.pak the installed qornval did not say so in one line naming $prefix/share/qornval"; cat "$tmp/err"; }
[ ! -e "$tmp/elsewhere/new-docs" ] || fail "without res.pak the installed qornval made the documents folder all the same"

echo "install: $failures failure(s)"
[ "$failures" -eq 0 ]
