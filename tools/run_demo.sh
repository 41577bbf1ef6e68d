#!/usr/bin/env bash
# The main job: builds the programs, assembles the demonstration kit in build/kit, verifies
# it with qvverify (the verification screen waits for a key), then lets qvdefine define the
# sample shapes in the verified kit and shows the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install_dependencies.sh
build=$(mkdir -p "${QV_BUILD_DIR:-build}" && cd "${QV_BUILD_DIR:-build}" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target qvverify qvdefine stamp qvsprites >/dev/null
cmake --build "$build" --target kit >/dev/null

kit=$build/kit
shots=$build/demo
rm -rf "$shots" && mkdir -p "$shots"
cd "$kit"

echo "qvverify in $kit: press any key once you have read the verification screen."
QV_SNAPSHOT=$shots/verify ./qvverify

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
"$build/bin/qvsprites" --background 787458 qvsprdef.tmp "$shots/shapes-small.png"
"$build/bin/qvsprites" --terminal never --background 787458 "$shots/qvsprdef-large.tmp" "$shots/shapes-large.png"

cat <<EOT

The kit in $kit is verified (status byte "$(dd if=qvcon.qv_ bs=1 skip=1344 count=1 2>/dev/null)"),
and $kit/qvsprdef.tmp holds $(grep -c $'^[0-9.E+-]*\r$' qvsprdef.tmp | awk '{print ($1-1)}') shapes for the engine.
Screens, as the programs left them:
  $shots/verify.png        the verification screen
  $shots/define-small.png  qvdefine's display after the small shapes
  $shots/define-large.png  qvdefine's display after the large rocket
Contact sheets of the sprite files (build/bin/qvsprites), the shapes read back and enlarged:
  $shots/shapes-small.png
  $shots/shapes-large.png
EOT
