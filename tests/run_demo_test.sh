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
dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-demo-test-XXXXXX")
# One tmux server for each case, on a socket of its own: a new server on the socket of one
# just killed may find it still going away.
tmux_=()
stop_tmux() { [ ${#tmux_[@]} -eq 0 ] || "${tmux_[@]}" kill-server 2>/dev/null || true; }
trap 'stop_tmux; rm -rf "$dir"' EXIT

failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
demo=(env QV_SKIP_INSTALL=1 QV_BUILD_DIR="$dir/build" QV_RELEASE_BUILD_DIR="$release"
  "$source_dir/tools/run_demo.sh")
screen() { "${tmux_[@]}" capture-pane -p -J -S -200 -t demo; }
# Waits up to SECONDS for the pane to show any of TEXTS.
await() {
  local seconds=$1 i
  shift
  local patterns=()
  for text; do patterns+=(-e "$text"); done
  for ((i = 0; i < seconds * 5; i++)); do
    screen | grep -qF "${patterns[@]}" && return 0
    sleep 0.2
  done
  echo "the pane never showed: $*" >&2
  screen | sed 's/^/  | /' >&2
  return 1
}
cases=0
start() {  # COMMAND: runs it in a fresh 100 x 40 pane of a new server; the pane stays after it
  stop_tmux
  tmux_=(tmux -f /dev/null -S "$dir/tmux-$((++cases))")
  "${tmux_[@]}" new-session -d -s demo -x 100 -y 40 "$1; echo DEMO-EXIT=\$?; sleep 600"
}
wait_line="then waits for a key: press any key (Shift, Ctrl or Alt alone do not count) to go on."
ended="qvverify has ended"

# On a terminal: told, and held at a prompt, before the screen; the title tells it too.
start "$(printf '%q ' "${demo[@]}")"
if await 300 "Press Enter to start qvverify." "VERIFYING FILES"; then
  screen | grep -qF "$wait_line" || fail "the terminal is not told of the key wait"
  ! screen | grep -qF "VERIFYING FILES" || fail "the screen started before being asked for"
  "${tmux_[@]}" send-keys -t demo Enter
  await 60 "FILES OK." || fail "no verification screen after Enter"
  "${tmux_[@]}" display -p -t demo '#{pane_title}' | grep -qF "press a key" ||
    fail "the pane's title does not tell of the key wait"
  ! screen | grep -qF "DEMO-EXIT" || fail "the screen did not wait for a key"
  "${tmux_[@]}" send-keys -t demo x
  await 120 "DEMO-EXIT=0" || fail "the demonstration did not end well on a terminal"
  screen | grep -qF "$ended" || fail "the end of the wait is not told on the terminal"
else
  fail "no prompt before the verification screen on a terminal"
fi

# The output in a log, the key from the terminal: told on both while the program waits.
start "$(printf '%q ' "${demo[@]}") >$dir/log 2>&1"
# Up to the verification screen in the log, then a moment for the program to reach its wait.
for ((i = 0; i < 300 * 5; i++)); do
  ! grep -qF "FILES OK." "$dir/log" 2>/dev/null || break
  sleep 0.2
done
sleep 1
if screen | grep -qF "$wait_line"; then
  grep -qF "FILES OK." "$dir/log" || fail "the log has no verification screen"
  grep -qF "$wait_line" "$dir/log" || fail "the log does not tell of the key wait"
  ! grep -qF "$ended" "$dir/log" || fail "the verifier did not wait with its output in a log"
  "${tmux_[@]}" send-keys -t demo x
  await 120 "DEMO-EXIT=0" || fail "the demonstration did not end well with a log"
  grep -qF "$ended" "$dir/log" || fail "the log does not tell the end of the wait"
else
  fail "the terminal is not told of the key wait when the output goes to a log"
fi
stop_tmux

# No terminal at all, as in CI: the wait ends with the input, and the log says so.
if ! timeout 600 "${demo[@]}" </dev/null >"$dir/log" 2>&1; then
  fail "the demonstration failed without a terminal"
  tail -20 "$dir/log" >&2
fi
told=$(grep -nF "standard input is not a terminal, so its wait for a key ends when the input ends" \
  "$dir/log" | head -1 | cut -d: -f1)
after=$(grep -nF "$ended" "$dir/log" | head -1 | cut -d: -f1)
[ -n "$told" ] && [ -n "$after" ] && [ "$told" -lt "$after" ] ||
  fail "without a terminal the log does not tell of the wait, then of its end"

[ $failed -eq 0 ] && echo "the demonstration tells of its key wait on a terminal, in a log and in CI"
exit $failed
