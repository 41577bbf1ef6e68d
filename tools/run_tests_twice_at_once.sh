#!/usr/bin/env bash
# Runs the whole suite of an existing build twice at the same time, against the same build
# directory, as two developers or two CI jobs on one machine would; both runs must pass.
# A test that uses a fixed name outside its own temporary directory fails here.
# Usage: tools/run_tests_twice_at_once.sh [BUILD_DIR]   (default: $QV_BUILD_DIR or build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${QV_BUILD_DIR:-build}}
if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  echo "run_tests_twice_at_once: no tests in $build; build it first (tools/run_tests.sh)" >&2
  exit 2
fi
jobs=$(( ($(nproc 2>/dev/null || echo 2) + 1) / 2 ))
logs=$(mktemp -d "${TMPDIR:-/tmp}/qv-twice-XXXXXX")
trap 'rm -rf "$logs"' EXIT
pids=()
for copy in 1 2; do
  ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$logs/$copy.log" 2>&1 &
  pids+=($!)
done
status=0
for copy in 1 2; do
  if wait "${pids[$((copy - 1))]}"; then
    echo "run_tests_twice_at_once: copy $copy passed: $(grep -E 'tests passed' "$logs/$copy.log")"
  else
    status=1
    echo "run_tests_twice_at_once: copy $copy failed:" >&2
    cat "$logs/$copy.log" >&2
  fi
done
exit "$status"
