#!/bin/sh
# Runs defshape.bas (or the BASIC program given) with bwbasic in the current directory,
# which must be a verified kit. bwbasic has no SHELL statement, so this plays its part:
# it runs the lines before the program's SHELL line, then ./qvdefine, then the rest.
set -eu
program=${1:-"$(dirname "$0")/defshape.bas"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
line=$(grep -n '^SHELL ' "$program" | head -n 1 | cut -d: -f1)
[ -n "$line" ] || { echo "run_with_bwbasic.sh: no SHELL line in $program" >&2; exit 2; }
head -n "$((line - 1))" "$program" >"$work/before.bas"
tail -n "+$((line + 1))" "$program" >"$work/after.bas"
bwbasic "$work/before.bas" </dev/null
./qvdefine </dev/null
bwbasic "$work/after.bas" </dev/null
