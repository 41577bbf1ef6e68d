#!/usr/bin/env bash
# Builds everything with Clang 14 (same warnings) in build-clang/ (or $QV_BUILD_DIR) and runs
# every test, beside the GCC build. Installs Clang first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_dependencies.sh clang
CC=clang-14 CXX=clang++-14 QV_BUILD_DIR=${QV_BUILD_DIR:-build-clang} tools/run_tests.sh "$@"
