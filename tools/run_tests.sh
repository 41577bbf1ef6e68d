#!/usr/bin/env bash
# Builds everything from nothing in build/ (or $QV_BUILD_DIR) and runs every test.
# Extra arguments go to CMake's configure step, e.g. -DQV_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_dependencies.sh
build=${QV_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
