#!/usr/bin/env bash
#   tools/run_windows_tests.sh [--also-unprivileged] [CMAKE-ARGUMENT...]
# Cross-builds the Windows programs and their tests in build-win/ (or $QV_WIN_BUILD_DIR) with
# MinGW-w64 and runs every test under Wine, in a Wine prefix of its own that is removed at
# the end. Installs what it needs first. Extra arguments go to CMake's configure step.
# QV_HOST_TOOLS may name the bin/ of a native build to take the build tools from.
#
# --also-unprivileged, when run as root: then everything again as user 65534, in a prefix of
# that user's own. Root may write what the read-only attribute forbids, which hides faults
# that an ordinary user meets; the tests of read-only and shared files run only then. The
# build directory and the sources must be readable by that user.
set -euo pipefail
cd "$(dirname "$0")/.."
also_unprivileged=false
if [ "${1:-}" = --also-unprivileged ]; then
  also_unprivileged=true
  shift
fi
tools/install_dependencies.sh
tools/install_dependencies.sh windows

build=${QV_WIN_BUILD_DIR:-build-win}
jobs=$(nproc 2>/dev/null || echo 2)
host_args=()
[ -n "${QV_HOST_TOOLS:-}" ] && host_args=(-DQV_HOST_TOOLS="$(realpath "$QV_HOST_TOOLS")")
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${host_args[@]}" "$@"
cmake --build "$build" -j "$jobs"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The Windows distribution as a learner gets it, made once from stand-ins; each pass below
# unpacks and verifies it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qv-windist-XXXXXX")
chmod 755 "$scratch"
# The terminals' sockets: under /tmp, as a socket's path has room for about 100 bytes, which
# a deep TMPDIR alone can fill.
sockets=$(mktemp -d /tmp/qvp-XXXXXX)
passes=()  # "USER:PREFIX" of each pass, USER empty for the one running this
cleanup() {
  for pass in "${passes[@]}"; do
    local user=${pass%%:*} prefix=${pass#*:}
    WINEPREFIX=$prefix setpriv --reuid="${user:-$(id -u)}" --regid="${user:-$(id -g)}" \
      --clear-groups -- wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
  done
  rm -rf "$scratch" "$sockets"
}
trap cleanup EXIT
"${QV_HOST_TOOLS:-$build/host/bin}/distribution_source" stand-ins "$scratch/source"
tools/make_distribution.sh --target windows-x86_64 "$scratch/source" "$scratch/out"
# Its tools archive holds what Windows runs and reads: the program, and texts whose every
# line ends with CR LF; no shell script.
tools_zip=$scratch/out/quorva-tools-windows-x86_64.zip
listed=$(unzip -Z1 "$tools_zip" | tr '\n' ' ')
if [[ " $listed" != *" qvsprites.exe "* || " $listed" != *" qvsprites.txt "* ||
      " $listed" != *" defshape.bas "* || $listed == *.sh\ * ]]; then
  echo "run_windows_tests: the Windows tools archive holds $listed" >&2
  exit 1
fi
for text in qvsprites.txt defshape.bas; do
  content=$(unzip -p "$tools_zip" "$text")
  if [ -z "$content" ] || grep -q -v $'\r$' <<<"$content"; then
    echo "run_windows_tests: $text in the Windows tools archive has a line without CR LF" >&2
    exit 1
  fi
done
echo "Windows tools archive: qvsprites.exe and two texts with CR LF line ends"

# Runs PROGRAM in $kit on a terminal of its own (tmux, 100 x 40) as the pass's user, waits
# until the terminal shows TEXT (the screen's last), and holds what it shows to the snapshot
# of the same run: its first 30 rows are the screen's rows, the rest blank, and no escape
# sequence shows as text. Then a key ends the program. NAME names the run's files.
screen_on_terminal() {
  local name=$1 program=$2 text=$3
  local shots=$scratch/shots$user-$name socket=$sockets/tmux$user pane waited=0
  mkdir "$shots"
  [ -n "$user" ] && chown "$user:$user" "$shots"
  SHELL=/bin/sh tmux -S "$socket" new-session -d -x 100 -y 40 \
    "cd '$kit' && ${as_tester[*]} env QV_SNAPSHOT='$shots/screen' wine $program"
  until pane=$(tmux -S "$socket" capture-pane -p) && [[ $pane == *"$text"* ]]; do
    if [ "$waited" -ge 120 ]; then
      echo "run_windows_tests: $program on a terminal showed no '$text' in 120 s$who:" >&2
      printf '%s\n' "$pane" >&2
      tmux -S "$socket" kill-server
      exit 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
  sleep 1
  pane=$(tmux -S "$socket" capture-pane -p)
  tmux -S "$socket" send-keys x
  # The session ends with the program.
  waited=0
  while tmux -S "$socket" has-session 2>/dev/null; do
    if [ "$waited" -ge 600 ]; then
      echo "run_windows_tests: $program on a terminal did not end on a key$who" >&2
      tmux -S "$socket" kill-server
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  local want got
  want=$(sed 's/ *$//' "$shots/screen.txt")
  got=$(printf '%s\n' "$pane" | head -n 30 | sed 's/ *$//')
  if [ "$got" != "$want" ] || [ -n "$(printf '%s\n' "$pane" | tail -n +31 | tr -d ' \n')" ] ||
      grep -q $'\e\|\[?[0-9]\|\[[0-9;]*[HJKm]' <<<"$pane"; then
    echo "run_windows_tests: $program on a terminal$who did not show its screen as the" \
      "snapshot has it:" >&2
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$pane") >&2
    exit 1
  fi
}

# Every test and check as the user whose id is $1 ("" for the one running this), in Wine
# prefix $2, which belongs to that user.
run_pass() {
  local user=$1 prefix=$2 who=${1:+" as user $1"}
  local as_tester=()
  [ -n "$user" ] && as_tester=(setpriv --reuid="$user" --regid="$user" --clear-groups --)
  if [ -n "$user" ] && ! "${as_tester[@]}" test -r "$build/bin/common_tests.exe" -a \
      -r tools/demo/shapes_small.chr; then
    echo "run_windows_tests: user $user cannot read $build and the sources" >&2
    exit 1
  fi
  # The prefix is made once up front (the first start of Wine makes it, which takes a
  # while), and one server kept running for all the tests, so each start is quick. The
  # tests reach the user through run_under_wine.sh; HOME goes with the prefix, so that Wine
  # keeps nothing of the user elsewhere.
  export WINEPREFIX=$prefix QV_WINE_USER=$user
  [ -n "$user" ] && export HOME=$prefix
  "${as_tester[@]}" wineserver -p
  "${as_tester[@]}" wineboot --init >/dev/null 2>&1
  # Under load Wine now and then fails to start a process at all (for user 65534: a test
  # that ends at once with no output, or CreateProcessW's error 1359 inside a test), so a
  # failed test gets one more run; a test that fails fails both.
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --repeat until-pass:2

  # On a terminal Wine gives a program a console; the console's key wait is tested on one.
  local console_xml=$prefix/console_test.xml
  script -qec "${as_tester[*]} wine $build/bin/common_tests.exe \
    --gtest_filter='ConsoleKeyboardTest.*' --gtest_output=xml:Z:$console_xml" /dev/null \
    </dev/null >/dev/null
  if ! grep -q 'result="completed"' "$console_xml" || grep -q '<failure' "$console_xml"; then
    cat "$console_xml" >&2
    echo "run_windows_tests: the key wait on a console failed or did not run$who" >&2
    exit 1
  fi
  echo "Key wait on a Wine console$who: passed"

  # Standard error's text on a console, read back from the console's own cells.
  local text_xml=$prefix/console_text_test.xml
  script -qec "${as_tester[*]} wine $build/bin/common_tests.exe \
    --gtest_filter='ConsoleTextStreamTest.*' --gtest_output=xml:Z:$text_xml" /dev/null \
    </dev/null >/dev/null
  if ! grep -q 'name="AConsoleShowsEveryCharacterWhateverItsCodePage"[^>]*result="completed"' \
      "$text_xml" || grep -q '<failure' "$text_xml"; then
    cat "$text_xml" >&2
    echo "run_windows_tests: standard error's text on a console failed or did not run$who" >&2
    exit 1
  fi
  echo "Standard error's text on a Wine console$who: passed"

  # The terminal view's text drawn through the console's API, read back from its cells.
  local screen_xml=$prefix/console_screen_test.xml
  script -qec "${as_tester[*]} wine $build/bin/common_tests.exe \
    --gtest_filter='ConsoleScreenTest.*' --gtest_output=xml:Z:$screen_xml" /dev/null \
    </dev/null >/dev/null
  # Every case ran (none skipped for want of a console) and none failed; no report, none ran.
  local completed cases
  completed=$(grep -c 'result="completed"' "$screen_xml" 2>/dev/null || true)
  cases=$(grep -c '<testcase ' "$screen_xml" 2>/dev/null || true)
  if [ "${completed:-0}" -eq 0 ] || [ "$completed" -ne "${cases:-0}" ] ||
      grep -q '<failure' "$screen_xml"; then
    cat "$screen_xml" >&2
    echo "run_windows_tests: the view drawn through a console's API failed or did not run$who" >&2
    exit 1
  fi
  echo "The view drawn through a Wine console's API$who: passed"

  # The distribution unpacked and verified, by the user who unpacked it.
  local kit=$scratch/kit$user
  mkdir "$kit"
  [ -n "$user" ] && chown "$user:$user" "$kit"
  (cd "$kit" && "${as_tester[@]}" tar -xzf "$scratch/out/quorva-windows-x86_64.tar.gz")
  (cd "$kit" && QV_DISPLAY=none "${as_tester[@]}" wine qvverify.exe </dev/null)
  local status shown
  status=$(dd if="$kit/qvcon.qv_" bs=1 skip=1344 count=1 2>/dev/null)
  shown=$(cd "$kit" && "${as_tester[@]}" wine attrib qvverify.exe | tr -d '\r')
  if [ "$status" != V ] || [[ ! $shown =~ ^[A-Z\ ]*R ]]; then
    echo "run_windows_tests: the Windows distribution did not verify$who" \
      "(status '$status'; attrib: $shown)" >&2
    exit 1
  fi
  echo "Windows distribution verified under Wine$who: status V, $shown"
  # The maintainer's guide gives the Windows programs' lengths: they hold for these.
  [ -n "$user" ] || tests/maintainer_guide_test.sh --windows . "$kit"

  # Its audit: the digests stamped by the native tools (nettle) are what Windows' own SHA-256
  # (CNG) finds, file by file; a changed byte of the same length is different content.
  local audit
  audit=$(cd "$kit" && "${as_tester[@]}" wine qvverify.exe --audit </dev/null) ||
    { echo "run_windows_tests: the audit of the Windows distribution failed$who:"$'\n'"$audit" >&2; exit 1; }
  if [ "$(grep -c ': ok$' <<<"$audit")" -ne 31 ] ||
      [ "$(grep -c ': ok (by length alone)$' <<<"$audit")" -ne 2 ]; then
    echo "run_windows_tests: the audit did not find every file ok$who:"$'\n'"$audit" >&2
    exit 1
  fi
  (cd "$kit" && "${as_tester[@]}" wine attrib -r game1.bas >/dev/null &&
    printf 'X' | "${as_tester[@]}" dd of=game1.bas bs=1 seek=3 conv=notrunc 2>/dev/null)
  if audit=$(cd "$kit" && "${as_tester[@]}" wine qvverify.exe --audit </dev/null) ||
      ! grep -q '^game1.bas: different content: expected sha256 [0-9a-f]\{64\}, found ' <<<"$audit"; then
    echo "run_windows_tests: the audit did not find game1.bas changed$who:"$'\n'"$audit" >&2
    exit 1
  fi
  echo "Windows distribution audited under Wine$who: 33 files ok, then a changed byte found"

  # The same kit again in the terminal view, on a real terminal (tmux) through Wine's
  # console, and then the definer's error screen: each text at its row and column, as the
  # snapshot of the same run has it, no escape shown as text, and a key typed on the
  # terminal ends the wait.
  (cd "$kit" && "${as_tester[@]}" wine attrib -r qvcon.qv_ >/dev/null &&
    printf '\0' | "${as_tester[@]}" dd of=qvcon.qv_ bs=1 seek=1344 conv=notrunc 2>/dev/null)
  screen_on_terminal verification qvverify.exe "            QBASIC and press enter"
  status=$(dd if="$kit/qvcon.qv_" bs=1 skip=1344 count=1 2>/dev/null)
  if [ "$status" != V ]; then
    echo "run_windows_tests: the verification on a terminal gave status '$status'$who" >&2
    exit 1
  fi
  screen_on_terminal definer qvdefine.exe "    you must restore it)"
  echo "Screens on a terminal through Wine's console$who: texts in place, no escapes; status V"

  # qvsprites' sheet on a terminal through Wine's console, on the console's own screen: the
  # caption and the labels as text, the shapes in block characters, no escape shown as text.
  local sheet_socket=$sockets/tmux$user-sheet sheet waited=0
  SHELL=/bin/sh tmux -S "$sheet_socket" new-session -d -x 100 -y 40 \
    "${as_tester[*]} wine $build/bin/qvsprites.exe --terminal always --mode 12 \
      $build/native-reference/small-12/qvsprdef.tmp; echo SHEET-DRAWN; sleep 600"
  until sheet=$(tmux -S "$sheet_socket" capture-pane -p) && [[ $sheet == *SHEET-DRAWN* ]]; do
    if [ "$waited" -ge 120 ]; then break; fi
    sleep 1
    waited=$((waited + 1))
  done
  tmux -S "$sheet_socket" kill-server
  if [[ $sheet != *SHEET-DRAWN* ]] || ! grep -q '^mode 12, small cell, 6 shapes$' <<<"$sheet" ||
      ! grep -q '^1  *2  *3  *4  *5$' <<<"$sheet" || ! grep -q '█' <<<"$sheet" ||
      grep -q $'\e\|\[?[0-9]\|\[[0-9;]*[HJKm]' <<<"$sheet"; then
    echo "run_windows_tests: qvsprites' sheet on a terminal$who showed:" >&2
    printf '%s\n' "$sheet" >&2
    exit 1
  fi
  echo "qvsprites' sheet on a terminal through Wine's console$who: caption, labels, shapes"
  "${as_tester[@]}" wineserver -k 2>/dev/null || true
}

# A pass runs in a subshell of its own, so that its settings stay its own.
new_pass() {
  local prefix
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/qv-wine-XXXXXX")
  [ -n "$1" ] && chown "$1:$1" "$prefix"
  passes+=("$1:$prefix")
}
new_pass ""
(run_pass "" "${passes[0]#*:}")
if $also_unprivileged; then
  if [ "$(id -u)" -eq 0 ]; then
    new_pass 65534
    (run_pass 65534 "${passes[1]#*:}")
  else
    echo "run_windows_tests: run by an ordinary user already; no second pass"
  fi
fi
