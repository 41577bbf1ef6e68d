#!/usr/bin/env bash
# Builds everything with Clang 14 (same warnings) in build-clang/ (or $QV_BUILD_DIR) and runs
# every test, beside the GCC build. Installs Clang first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++-14 >/dev/null; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends clang-14 >/dev/null
fi
CC=clang-14 CXX=clang++-14 QV_BUILD_DIR=${QV_BUILD_DIR:-build-clang} tools/run_tests.sh "$@"
