# A terminal for a test script (bash, sourced): a command in a tmux pane of a server of its
# own, its screen read back, keys typed into it, and waits that are bounded and say what
# they wait for.
#
# tmux runs a pane's command through the account's shell (SHELL, else the shell of the
# password file), and an account whose shell is nologin runs nothing at all; so the pane's
# shell is named here: bash, both as tmux's default-shell and as the command itself.
#
#   pane_start COMMAND           runs the bash command line COMMAND in a fresh 100 x 40 pane;
#                                the pane then shows PANE-EXIT=STATUS and stays readable
#   pane_screen                  the pane's text, 200 lines of history
#   pane_keys KEY...             types KEYs (tmux send-keys)
#   pane_title                   the pane's title
#   pane_await SECONDS TEXT...   waits for the pane to show any TEXT; fails, with what the pane
#                                shows, when SECONDS pass or the command ends first
#   bounded_wait SECONDS WHAT COMMAND...
#                                runs COMMAND until it succeeds, at most SECONDS; tells every
#                                $bounded_wait_tell_every seconds (30) that it still waits for
#                                WHAT, and fails with a line that says what never came
#   pane_stop                    ends the pane's server
#   pane_cleanup                 ends it and removes the servers' directory (the caller's
#                                EXIT trap)
#
# The servers' sockets and configuration go in a directory of this process's own under /tmp,
# not under TMPDIR: a socket's path has room for about 100 bytes, which a deep TMPDIR (a CI
# runner's, a test's own) alone can fill.

pane_tmux=()
pane_cases=0
bounded_wait_tell_every=30
pane_dir=
pane_stop() { [ ${#pane_tmux[@]} -eq 0 ] || "${pane_tmux[@]}" kill-server 2>/dev/null || true; }
pane_cleanup() {
  pane_stop
  [ -z "$pane_dir" ] || rm -rf "$pane_dir"
  pane_dir=
}

pane_start() {
  pane_stop
  local bash
  bash=$(command -v bash)
  [ -n "$pane_dir" ] || pane_dir=$(mktemp -d /tmp/qvp-XXXXXX)
  # A dead pane stays, so that what a command that could not start said can be read.
  printf 'set -g default-shell %s\nset -g remain-on-exit on\n' "$bash" >"$pane_dir/tmux.conf"
  # A server of its own for each pane: a new server on the socket of one just killed may
  # find it still going away.
  pane_tmux=(tmux -f "$pane_dir/tmux.conf" -S "$pane_dir/tmux-$((++pane_cases))")
  "${pane_tmux[@]}" new-session -d -s pane -x 100 -y 40 -- \
    "$bash" -c "$1"$'\n''echo PANE-EXIT=$?; exec sleep 600'
}

pane_screen() { "${pane_tmux[@]}" capture-pane -p -J -S -200 -t pane; }
pane_keys() { "${pane_tmux[@]}" send-keys -t pane "$@"; }
pane_title() { "${pane_tmux[@]}" display -p -t pane '#{pane_title}'; }

bounded_wait() {
  local seconds=$1 what=$2 start=$SECONDS told=0
  shift 2
  until "$@"; do
    if [ $((SECONDS - start)) -ge "$seconds" ]; then
      echo "gave up after ${seconds} s waiting for $what" >&2
      return 1
    fi
    if [ $((SECONDS - start)) -ge $((told + bounded_wait_tell_every)) ]; then
      told=$((SECONDS - start))
      echo "still waiting for $what (${told} s of ${seconds})" >&2
    fi
    sleep 0.2
  done
}

# Whether the pane shows any of the patterns in pane_patterns; a pane whose command has
# ended, or that is gone, ends the wait as well (pane_ended says so).
pane_shows() {
  local screen dead
  if ! screen=$(pane_screen 2>&1); then
    pane_ended="the pane is gone: $screen"
    return 0
  fi
  grep -qF "${pane_patterns[@]}" <<<"$screen" && return 0
  if grep -qE '^PANE-EXIT=[0-9]+$' <<<"$screen"; then
    pane_ended="its command ended first"
    return 0
  fi
  # A pane whose shell ended (an exit, or a shell that would not run the command).
  dead=$("${pane_tmux[@]}" display -p -t pane '#{pane_dead}:#{pane_dead_status}' 2>/dev/null) || true
  if [[ $dead == 1:* ]]; then
    local status=${dead#1:}
    pane_ended="its shell ended first${status:+, status $status}"
    return 0
  fi
  return 1
}

pane_await() {
  local seconds=$1 text
  shift
  pane_patterns=()
  pane_ended=
  for text; do pane_patterns+=(-e "$text"); done
  if bounded_wait "$seconds" "the pane to show: $*" pane_shows && [ -z "$pane_ended" ]; then
    return 0
  fi
  echo "the pane never showed: $*${pane_ended:+ ($pane_ended)}; it shows:" >&2
  pane_screen 2>&1 | sed '/^$/d; s/^/  | /' >&2
  return 1
}
