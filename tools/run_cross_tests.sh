#!/usr/bin/env bash
#   tools/run_cross_tests.sh arm64|armhf|s390x [CMAKE-ARGUMENT...]
# Cross-builds the programs and their suite for the architecture, in build-ARCH/ (or
# $QV_CROSS_BUILD_DIR), and runs all of it under qemu's user-mode emulator: the unit tests,
# the end-to-end tests against that architecture's programs (started through the emulator,
# so no binfmt_misc is needed), the differential tests, and the comparison of what the
# programs make with what the native build's make of the same inputs. s390x is big-endian:
# its run shows that no file format, digest or block depends on the machine's byte order.
# Installs what it needs first. Extra arguments go to CMake's configure step. QV_HOST_TOOLS
# may name the bin/ of a native build of this tree, whose build tools and programs are used;
# unset, the build makes its own in build-ARCH/host. QV_JOBS limits the jobs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: tools/run_cross_tests.sh arm64|armhf|s390x [CMAKE-ARGUMENT...]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
arch=$1
shift
case $arch in
  arm64) toolchain=aarch64-linux-gnu ;;
  armhf) toolchain=arm-linux-gnueabihf ;;
  s390x) toolchain=s390x-linux-gnu ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
tools/install_dependencies.sh "$arch"

build=${QV_CROSS_BUILD_DIR:-build-$arch}
jobs=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}
host_args=()
[ -n "${QV_HOST_TOOLS:-}" ] && host_args=(-DQV_HOST_TOOLS="$(realpath "$QV_HOST_TOOLS")")
# Optimised as the tests run quickest under the emulator, at -O2: at -O3 GCC 12 for aarch64
# warns of overlapping copies in libstdc++'s string code that cannot happen.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "${host_args[@]}" "$@"
cmake --build "$build" -j "$jobs"
started=$SECONDS
ctest --test-dir "$build" -j "$jobs" --output-on-failure
echo "The suite for $arch under qemu: passed in $((SECONDS - started)) s"
