#!/bin/sh
# Runs defshape.bas (or the BASIC program given) with bwbasic in the current directory,
# which must be a verified kit. bwbasic has no SHELL statement, no graphics, no LONG and
# another form of ENVIRON, so this plays their part:
# - it leaves out the SCREEN, PUT and ENVIRON lines (and says so on standard error), and
#   reads BLOCK& as BLOCK#, a DOUBLE, which holds any 32-bit value exactly;
# - it runs the lines before the program's SHELL line, then qvdefine as the SHELL line of
#   QB64 on Linux would, in the mode of the ENVIRON line, then the lines after.
set -eu
program=${1:-"$(dirname "$0")/defshape.bas"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
line=$(grep -n '^SHELL ' "$program" | head -n 1 | cut -d: -f1)
[ -n "$line" ] || { echo "run_with_bwbasic.sh: no SHELL line in $program" >&2; exit 2; }
mode=$(sed -n 's/^ENVIRON "QV_SCREEN_MODE=\([0-9]*\)".*/\1/p' "$program" | head -n 1)
left_out='^[[:space:]]*(SCREEN|PUT|ENVIRON)[[:space:](]'
n=$(grep -c -E "$left_out" "$program" || true)
echo "run_with_bwbasic.sh: left out $n lines that bwbasic cannot run (SCREEN, PUT, ENVIRON)" >&2
for part in before after; do
  if [ "$part" = before ]; then
    head -n "$((line - 1))" "$program"
  else
    tail -n "+$((line + 1))" "$program"
  fi | grep -v -E "$left_out" | sed 's/BLOCK&/BLOCK#/g' >"$work/$part.bas"
done
bwbasic "$work/before.bas" </dev/null
if [ -n "$mode" ]; then
  QV_SCREEN_MODE=$mode ./qvdefine </dev/null 2>qvdefine.err
else
  ./qvdefine </dev/null 2>qvdefine.err
fi
bwbasic "$work/after.bas" </dev/null
