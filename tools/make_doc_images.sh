#!/usr/bin/env bash
# Makes the pictures of docs/images from real runs of the programs: each screen as the
# program's own snapshot (QV_SNAPSHOT) shows it, and a contact sheet, a plain grid and the
# palette by qvsprites. Run it
# after a change to a screen, and commit what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${QV_BUILD_DIR:-$root/build}" && cd "${QV_BUILD_DIR:-$root/build}" && pwd)
images=$root/docs/images
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target kit qvsprites >/dev/null

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir -p "$images"
export QV_DISPLAY=none

# A fresh copy of the development build's kit in $work/NAME.
kit() {
  mkdir "$work/$1"
  cp -R "$build/dev-kit/." "$work/$1/"
  cd "$work/$1"
}
# Runs a program of the kit, its key wait answered at once, and keeps its snapshot.
shot() {
  QV_SNAPSHOT=$work/shot "./$1" </dev/null >/dev/null 2>&1 || true
  mv "$work/shot.png" "$images/$2.png"
  rm -f "$work/shot.txt"
}

kit refused
shot qvdefine define-refused
shot qvverify verify-ok
cp "$root/tools/demo/shapes_small.chr" qvchrdef.tmp
QV_DISPLAY=none ./qvdefine </dev/null
"$build/bin/qvsprites" --terminal never --background 787458 qvsprdef.tmp "$images/sprite-sheet.png"
# The same shapes as the plain grid a pixel editor opens, and the palette: sixteen shapes,
# character n all of colour n, on a sheet.
"$build/bin/qvsprites" --grid --background 787458 qvsprdef.tmp "$images/sprite-grid.png"
{
  printf '1\r\n-1\r\n'
  for n in 0 1 2 3 4 5 6 7 8 9 A B C D E F; do
    printf '%d\r\n' "0x$n"
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '"%s"\r\n' "$n$n$n$n$n$n$n$n$n$n$n$n$n$n$n$n"; done
  done
  printf '99\r\n'
} >qvchrdef.tmp
QV_DISPLAY=none ./qvdefine </dev/null
"$build/bin/qvsprites" --terminal never --columns 16 --scale 3 qvsprdef.tmp "$images/palette.png"
cp "$root/tools/demo/shapes_large.chr" qvchrdef.tmp
shot qvdefine define-shapes
rm qvchrdef.tmp
shot qvdefine define-error

kit missing
rm lesson6.bas
shot qvverify verify-missing

kit corrupted
printf x >>game2.bas
shot qvverify verify-corrupted
echo "Pictures made in $images"
