#!/usr/bin/env bash
# The main job: makes the demonstration's distribution the way a kit maintainer does
# (tools/make_distribution.sh, from stand-ins for the kit's own files), unpacks it into
# build/kit as a learner does, verifies it with qvverify (the verification screen waits for a
# key), then lets qvdefine define the sample shapes in the verified kit and shows the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install_dependencies.sh demo
build=$(mkdir -p "${QV_BUILD_DIR:-build}" && cd "${QV_BUILD_DIR:-build}" && pwd)
export QV_RELEASE_BUILD_DIR=${QV_RELEASE_BUILD_DIR:-$build/release}
# A copy of the source without its history still makes a distribution.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

tools/build_release.sh "$QV_RELEASE_BUILD_DIR"
# The tools the guides name, and the man pages where pandoc is installed; under the release
# build's lock, which another run on the same build may hold.
flock "$QV_RELEASE_BUILD_DIR/.lock" \
  cmake --build "$QV_RELEASE_BUILD_DIR" --target qvsprites manifest_rows man >/dev/null
tools_dir=$QV_RELEASE_BUILD_DIR/bin
man_dir=$QV_RELEASE_BUILD_DIR/man

source_dir=$build/demo-source
rm -rf "$source_dir"
"$tools_dir/distribution_source" stand-ins "$source_dir"
tools/make_distribution.sh "$source_dir" "$build/distribution"

kit=$build/kit
shots=$build/demo
rm -rf "$kit" "$shots"
mkdir -p "$kit" "$shots"
tar -xzf "$build/distribution/quorva-linux-x86_64.tar.gz" -C "$kit"
cd "$kit"

# The verification screen waits for a key and says nothing of it, and on a terminal it
# covers everything printed before it at once. So the wait is told first, where the one who
# must press the key sees it: on a terminal it is read before the screen starts; when the
# output goes to a log, it is also told on the terminal the key comes from; the log tells it
# too. Without a terminal to type on, the wait ends when the input ends.
if [ -t 0 ]; then
  wait_line="qvverify shows the verification screen of $kit and then waits for a key: press any key (Shift, Ctrl or Alt alone do not count) to go on."
else
  wait_line="qvverify shows the verification screen of $kit; standard input is not a terminal, so its wait for a key ends when the input ends."
fi
echo "$wait_line"
if [ -t 0 ] && [ -t 1 ]; then
  printf 'Press Enter to start qvverify. '
  read -r _ || true
elif [ -t 0 ] && { : >/dev/tty; } 2>/dev/null; then
  echo "$wait_line" >/dev/tty
fi
# Graphical terminals show the hint in the window's title meanwhile (the title is pushed
# first, and popped again where it can be).
hint="qvverify: press a key once you have read the verification screen"
title() { :; }
if [ -t 1 ] && [ "${TERM:-dumb}" != dumb ]; then
  title() { printf '\033]2;%s\007' "$1"; }
  printf '\033[22;0t'
  trap 'title "Quorva demonstration"; printf "\033[23;0t"' EXIT
fi
title "$hint"
QV_SNAPSHOT=$shots/verify ./qvverify
title "Quorva demonstration: qvdefine"
echo "qvverify has ended: the status byte of $kit/qvcon.qv_ is \"$(dd if=qvcon.qv_ bs=1 skip=1344 count=1 2>/dev/null)\". qvdefine now defines the sample shapes (it waits for nothing)."

# The large-cell rocket first; its sprite file is kept aside. Then the small game shapes,
# whose sprite file stays in the kit for the engine.
cp "$root/tools/demo/shapes_large.chr" qvchrdef.tmp
QV_SNAPSHOT=$shots/define-large ./qvdefine
[ -f qvsprdef.tmp ] || { echo "qvdefine did not define the large shape" >&2; exit 1; }
mv qvsprdef.tmp "$shots/qvsprdef-large.tmp"
cp "$root/tools/demo/shapes_small.chr" qvchrdef.tmp
QV_SNAPSHOT=$shots/define-small ./qvdefine
[ -f qvsprdef.tmp ] || { echo "qvdefine did not define the small shapes" >&2; exit 1; }

# Contact sheets of both sprite files, decoded back; the small shapes' also on the terminal.
"$tools_dir/qvsprites" --background 787458 qvsprdef.tmp "$shots/shapes-small.png"
"$tools_dir/qvsprites" --terminal never --background 787458 "$shots/qvsprdef-large.tmp" "$shots/shapes-large.png"

cat <<EOT

The distribution in $build/distribution was unpacked into $kit and verified
(status byte "$(dd if=qvcon.qv_ bs=1 skip=1344 count=1 2>/dev/null)"), and $kit/qvsprdef.tmp holds $(grep -c $'^[0-9.E+-]*\r$' qvsprdef.tmp | awk '{print ($1-1)}') shapes for the engine.
Screens, as the programs left them:
  $shots/verify.png        the verification screen
  $shots/define-small.png  qvdefine's display after the small shapes
  $shots/define-large.png  qvdefine's display after the large rocket
Contact sheets of the sprite files ($tools_dir/qvsprites), the shapes read back and enlarged:
  $shots/shapes-small.png
  $shots/shapes-large.png
EOT
if [ -f "$man_dir/qvverify.1" ]; then
  echo "The man pages: man -l $man_dir/qvverify.1 (and qvdefine.1, qvsprites.1)"
else
  echo "The man pages were not built: they need pandoc (sudo apt-get install pandoc), then run this again."
fi
