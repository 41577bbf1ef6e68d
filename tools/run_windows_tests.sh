#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests in build-win/ (or $QV_WIN_BUILD_DIR) with
# MinGW-w64 and runs every test under Wine, in a Wine prefix of its own that is removed at
# the end. Installs what it needs first. Extra arguments go to CMake's configure step.
# QV_HOST_TOOLS may name the bin/ of a native build to take the build tools from.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_dependencies.sh
tools/install_dependencies.sh windows

build=${QV_WIN_BUILD_DIR:-build-win}
jobs=$(nproc 2>/dev/null || echo 2)
host_args=()
[ -n "${QV_HOST_TOOLS:-}" ] && host_args=(-DQV_HOST_TOOLS="$(realpath "$QV_HOST_TOOLS")")
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${host_args[@]}" "$@"
cmake --build "$build" -j "$jobs"

# A prefix of this run's own, made once up front (the first start of Wine makes it, which
# takes a while), and one server kept running for all the tests, so each start is quick.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qv-wine-XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineserver -p
wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# On a terminal Wine gives a program a console; the console's key wait is tested on one.
console_xml=$WINEPREFIX/console_test.xml
script -qec "wine $build/bin/common_tests.exe --gtest_filter='ConsoleKeyboardTest.*' \
  --gtest_output=xml:Z:$console_xml" /dev/null </dev/null >/dev/null
if ! grep -q 'result="completed"' "$console_xml" || grep -q '<failure' "$console_xml"; then
  cat "$console_xml" >&2
  echo "run_windows_tests: the key wait on a console failed or did not run" >&2
  exit 1
fi
echo "Key wait on a Wine console: passed"

# The Windows distribution as a learner gets it: made from stand-ins, unpacked, verified.
dist=$(mktemp -d "${TMPDIR:-/tmp}/qv-windist-XXXXXX")
trap 'cleanup; rm -rf "$dist"' EXIT
"${QV_HOST_TOOLS:-$build/host/bin}/distribution_source" stand-ins "$dist/source"
tools/make_distribution.sh --target windows "$dist/source" "$dist/out"
mkdir "$dist/kit"
(cd "$dist/kit" && tar -xzf "$dist/out/quorva.tar.gz")
(cd "$dist/kit" && QV_DISPLAY=none wine qvverify.exe </dev/null)
status=$(dd if="$dist/kit/qvcon.qv_" bs=1 skip=1344 count=1 2>/dev/null)
shown=$(cd "$dist/kit" && wine attrib qvverify.exe | tr -d '\r')
if [ "$status" != V ] || [[ ! $shown =~ ^[A-Z\ ]*R ]]; then
  echo "run_windows_tests: the Windows distribution did not verify (status '$status'; attrib: $shown)" >&2
  exit 1
fi
echo "Windows distribution verified under Wine: status V, $shown"

# The same kit again in the terminal view on a Wine console: the view is entered and left,
# and a key typed on the terminal ends the wait.
(cd "$dist/kit" && wine attrib -r qvcon.qv_ >/dev/null && printf '\0' | dd of=qvcon.qv_ bs=1 seek=1344 conv=notrunc 2>/dev/null)
(sleep 3; printf x) | (cd "$dist/kit" && script -qec "wine qvverify.exe" "$dist/terminal.log" >/dev/null)
status=$(dd if="$dist/kit/qvcon.qv_" bs=1 skip=1344 count=1 2>/dev/null)
if [ "$status" != V ] || ! grep -q $'\e\[?1049h' "$dist/terminal.log" ||
    ! grep -q $'\e\[?1049l' "$dist/terminal.log"; then
  echo "run_windows_tests: the terminal view on a Wine console did not run through (status '$status')" >&2
  exit 1
fi
echo "Terminal view on a Wine console: entered, left, ended by a key; status V"
