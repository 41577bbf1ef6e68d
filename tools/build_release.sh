#!/usr/bin/env bash
# Builds the programs as they ship, and the distribution maker's tools, in BUILD_DIR, which
# is configured with -DQV_RELEASE=ON (see cmake/release.cmake). With PROGRAMS_DIR, copies
# qvverify, qvdefine and qvsprites there before another run on the same BUILD_DIR may build again:
# runs on one BUILD_DIR take turns.
#
# --target names the machine the programs are for: linux-x86_64 (the default) is built with
# this machine's gcc and g++; linux-arm64 and linux-armhf are cross-built with Debian's cross
# compilers (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake), their build
# tools taken from the native build in QV_HOST_TOOLS (its bin/) or, unset, built in
# BUILD_DIR/host. Each target's programs want a BUILD_DIR of their own.
#
#   tools/build_release.sh [--target linux-x86_64|linux-arm64|linux-armhf] BUILD_DIR [PROGRAMS_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tools/build_release.sh [--target linux-x86_64|linux-arm64|linux-armhf] BUILD_DIR [PROGRAMS_DIR]"
target=linux-x86_64
if [ "${1:-}" = --target ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  target=$2
  shift 2
fi
case $target in
  linux-x86_64) compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  linux-arm64) compilers=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake") ;;
  linux-armhf) compilers=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm-linux-gnueabihf.cmake") ;;
  *) echo "tools/build_release.sh: unknown target $target" >&2; echo "$usage" >&2; exit 2 ;;
esac
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "$usage" >&2
  exit 2
fi
if [ $target != linux-x86_64 ] && [ -n "${QV_HOST_TOOLS:-}" ]; then
  compilers+=(-DQV_HOST_TOOLS="$(realpath "$QV_HOST_TOOLS")")
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
jobs=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Nothing in the caller's environment may change the programs' bytes.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CC CXX MAKEFLAGS

exec 9>"$build/.lock"
flock 9

# On a terminal, one line that counts up; elsewhere (a log) every line of the build.
show_progress() {
  if [ -t 1 ]; then
    local line
    while IFS= read -r line; do
      if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
        printf '\r\033[KBuilding the release programs: %s%%' "${BASH_REMATCH[1]}"
      elif [[ $line != "Consolidate compiler generated dependencies"* ]]; then
        printf '\r\033[K%s\n' "$line"
      fi
    done
    printf '\r\033[K'
  else
    cat
  fi
}

log=$build/configure.log
if ! cmake -S "$root" -B "$build" -DQV_RELEASE=ON -DQV_TESTS=OFF "${compilers[@]}" \
    >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep -E "^CMake Warning|^  No 8 x 16" "$log" >&2 || true
cmake --build "$build" -j "$jobs" --target release_programs 2>&1 | show_progress
if [ $# -eq 2 ]; then
  cp "$build/bin/qvverify" "$build/bin/qvdefine" "$build/bin/qvsprites" "$2/"
fi
