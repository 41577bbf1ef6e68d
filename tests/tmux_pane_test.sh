#!/usr/bin/env bash
# The tests' terminal (tests/support/tmux_pane.sh) for an account whose shell runs nothing:
# run as root, it runs again as user 65534 (whose shell is nologin on Debian) with no SHELL
# in the environment, as in containers and CI; as any user, it runs once more with SHELL
# naming a shell that refuses every command. Each time a pane runs its command and takes
# keys, and a wait for text that never comes ends as soon as the command has, with a line
# that says what was awaited and what the pane shows. Once more under a TMPDIR deeper than a
# socket's path may be long: the panes still start, and their directory is gone after.
#
#   tests/tmux_pane_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --as-is ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-pane-test-XXXXXX")
  trap 'rm -rf "$dir"' EXIT
  failed=0
  refusing_shell=$(command -v nologin || echo /bin/false)
  if [ "$(id -u)" -eq 0 ]; then
    chmod 0755 "$dir"
    mkdir "$dir/nobody"
    chown 65534:65534 "$dir/nobody"
    echo "as user 65534 (account shell $(getent passwd 65534 | cut -d: -f7)), without SHELL"
    TMPDIR=$dir/nobody setpriv --reuid=65534 --regid=65534 --clear-groups -- \
      env -u SHELL HOME=/nonexistent bash "$here/tmux_pane_test.sh" --as-is || failed=1
  fi
  echo "as user $(id -u), with SHELL=$refusing_shell"
  SHELL=$refusing_shell bash "$here/tmux_pane_test.sh" --as-is || failed=1
  deep=$dir/a-temporary-directory-as-deep-as-a-ci-runner-s/$(printf 'd%.0s' {1..60})
  mkdir -p "$deep"
  echo "as user $(id -u), with a TMPDIR of ${#deep} bytes"
  TMPDIR=$deep bash "$here/tmux_pane_test.sh" --as-is | tee "$dir/deep.out" || failed=1
  panes=$(sed -n 's/^sockets in //p' "$dir/deep.out")
  if [ -z "$panes" ] || [ -e "$panes" ]; then
    echo "FAILED: the panes' directory (${panes:-not told}) is still there" >&2
    failed=1
  fi
  exit $failed
fi

# shellcheck source=support/tmux_pane.sh
source "$here/support/tmux_pane.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qv-pane-XXXXXX")
trap 'pane_cleanup; rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# A command that shows text, reads a line typed into the pane, and ends.
pane_start 'echo "ready: $((6 * 7))"; read -r line; echo "read: $line"'
echo "sockets in $pane_dir"
if pane_await 20 "ready: 42"; then
  pane_keys "a line" Enter
  pane_await 20 "read: a line" || fail "the typed line did not reach the command"
  pane_await 20 "PANE-EXIT=0" || fail "the end of the command is not shown"
else
  fail "the pane's command did not run"
fi

# A wait for text that never comes, after the command ended or its pane died (an exit takes
# the pane's shell with it, and what a shell that ends at once wrote may be lost with it):
# over at once, and told, with what the pane shows.
for case in "false:  | something else"$'\n'"  | PANE-EXIT=1" "exit 3:its shell ended first"; do
  pane_start "echo 'something else'; ${case%%:*}"
  start=$SECONDS
  if pane_await 120 "never shown" 2>"$scratch/told"; then
    fail "${case%%:*}: a wait for text that never came succeeded"
  fi
  [ $((SECONDS - start)) -lt 20 ] ||
    fail "${case%%:*}: a wait after the command ended took $((SECONDS - start)) s"
  grep -qE "the pane never showed: never shown \(its (command|shell) ended first" "$scratch/told" ||
    fail "${case%%:*}: the failed wait does not say what it awaited: $(cat "$scratch/told")"
  while IFS= read -r shown; do
    grep -qF -e "$shown" "$scratch/told" ||
      fail "${case%%:*}: the failed wait does not show \"$shown\": $(cat "$scratch/told")"
  done <<<"${case#*:}"
done

# A bounded wait for something else says that it still waits, and gives up in time.
bounded_wait_tell_every=2
start=$SECONDS
if bounded_wait 5 "a file that never comes" test -e "$scratch/never" 2>"$scratch/told"; then
  fail "a wait for a file that never came succeeded"
fi
[ $((SECONDS - start)) -lt 10 ] || fail "a bounded wait of 5 s took $((SECONDS - start)) s"
grep -qE "^still waiting for a file that never comes \([2-4] s of 5\)$" "$scratch/told" ||
  fail "a long wait is silent: $(cat "$scratch/told")"
grep -qF "gave up after 5 s waiting for a file that never comes" "$scratch/told" ||
  fail "a wait that gave up does not say so: $(cat "$scratch/told")"
pane_stop

[ $failed -eq 0 ] && echo "a pane runs its command under bash, and its waits are bounded and told"
exit $failed
