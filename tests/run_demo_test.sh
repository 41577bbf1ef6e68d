#!/usr/bin/env bash
# tools/run_demo.sh as users run it: nobody waits on the verification screen without being
# told so. On a terminal (a tmux pane) the wait is told, and confirmed with Enter, before
# the screen covers it; with the output sent to a log it is told on the terminal the key
# comes from, and in the log; without a terminal (CI's </dev/null) the wait ends at once.
#
#   tests/run_demo_test.sh SOURCE_DIR RELEASE_BUILD_DIR
set -euo pipefail
source_dir=$1
release=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=support/tmux_pane.sh
source "$here/support/tmux_pane.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-demo-test-XXXXXX")
demo_pid=
trap 'pane_cleanup; [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null; rm -rf "$dir"' EXIT

failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
demo=(env QV_SKIP_INSTALL=1 QV_BUILD_DIR="$dir/build" QV_RELEASE_BUILD_DIR="$release"
  "$source_dir/tools/run_demo.sh")
wait_line="then waits for a key: press any key (Shift, Ctrl or Alt alone do not count) to go on."
ended="qvverify has ended"

# On a terminal: told, and held at a prompt, before the screen; the title tells it too.
pane_start "$(printf '%q ' "${demo[@]}")"
if pane_await 300 "Press Enter to start qvverify." "VERIFYING FILES"; then
  pane_screen | grep -qF "$wait_line" || fail "the terminal is not told of the key wait"
  ! pane_screen | grep -qF "VERIFYING FILES" || fail "the screen started before being asked for"
  pane_keys Enter
  pane_await 60 "FILES OK." || fail "no verification screen after Enter"
  pane_title | grep -qF "press a key" || fail "the pane's title does not tell of the key wait"
  ! pane_screen | grep -qF "PANE-EXIT" || fail "the screen did not wait for a key"
  pane_keys x
  pane_await 120 "PANE-EXIT=0" || fail "the demonstration did not end well on a terminal"
  pane_screen | grep -qF "$ended" || fail "the end of the wait is not told on the terminal"
else
  fail "no prompt before the verification screen on a terminal"
fi

# The output in a log, the key from the terminal: told on both while the program waits.
pane_start "$(printf '%q ' "${demo[@]}") >$dir/log 2>&1"
log_shows() { grep -qF "$1" "$dir/log" 2>/dev/null; }
# Up to the verification screen in the log (or the end of the pane's command), then a moment
# for the program to reach its wait.
screen_in_log_or_end() {
  log_shows "FILES OK." || ! pane_screen >"$dir/pane" 2>&1 || grep -q '^PANE-EXIT=' "$dir/pane"
}
if bounded_wait 300 "the verification screen in the log" screen_in_log_or_end &&
   log_shows "FILES OK." && sleep 1 && pane_screen | grep -qF "$wait_line"; then
  ! log_shows "$ended" || fail "the verifier did not wait with its output in a log"
  log_shows "$wait_line" || fail "the log does not tell of the key wait"
  pane_keys x
  pane_await 120 "PANE-EXIT=0" || fail "the demonstration did not end well with a log"
  log_shows "$ended" || fail "the log does not tell the end of the wait"
else
  fail "the terminal is not told of the key wait when the output goes to a log"
  tail -20 "$dir/log" >&2 || true
  pane_screen | sed '/^$/d; s/^/  | /' >&2
fi
pane_stop

# No terminal at all, as in CI: the wait ends with the input, and the log says so.
"${demo[@]}" </dev/null >"$dir/log" 2>&1 &
demo_pid=$!
demo_ended() { ! kill -0 "$demo_pid" 2>/dev/null; }
if ! bounded_wait 600 "the demonstration without a terminal to end" demo_ended ||
   ! wait "$demo_pid"; then
  fail "the demonstration failed without a terminal"
  tail -20 "$dir/log" >&2
fi
demo_pid=
told=$(grep -nF "standard input is not a terminal, so its wait for a key ends when the input ends" \
  "$dir/log" | head -1 | cut -d: -f1)
after=$(grep -nF "$ended" "$dir/log" | head -1 | cut -d: -f1)
[ -n "$told" ] && [ -n "$after" ] && [ "$told" -lt "$after" ] ||
  fail "without a terminal the log does not tell of the wait, then of its end"

[ $failed -eq 0 ] && echo "the demonstration tells of its key wait on a terminal, in a log and in CI"
exit $failed
