#!/usr/bin/env bash
# Cross-builds the Windows programs as they ship (QV_RELEASE=ON, MinGW-w64, static runtime)
# in BUILD_DIR, with the build tools of the native release build in HOST_BIN (made by
# tools/build_release.sh), and copies qvverify.exe, qvdefine.exe and qvsprites.exe to
# PROGRAMS_DIR.
#
#   tools/build_windows_release.sh BUILD_DIR HOST_BIN PROGRAMS_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 3 ]; then
  echo "usage: tools/build_windows_release.sh BUILD_DIR HOST_BIN PROGRAMS_DIR" >&2
  exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
host_bin=$(cd "$2" && pwd)
jobs=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Nothing in the caller's environment may change the programs' bytes.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CC CXX MAKEFLAGS

exec 9>"$build/.lock"
flock 9
log=$build/configure.log
if ! cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DQV_RELEASE=ON -DQV_TESTS=OFF -DQV_HOST_TOOLS="$host_bin" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target qvverify qvdefine qvsprites >"$build/build.log" 2>&1 ||
  { cat "$build/build.log" >&2; exit 1; }
cp "$build/bin/qvverify.exe" "$build/bin/qvdefine.exe" "$build/bin/qvsprites.exe" "$3/"
