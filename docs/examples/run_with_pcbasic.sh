#!/bin/sh
# Runs engine_pcbasic.bas (or the BASIC program given) with PC-BASIC in KIT_DIR, a verified
# kit, with no window and with SHELL through pcbasic_shell.sh, as a game would run there:
#
#   sh run_with_pcbasic.sh KIT_DIR [PROGRAM] [MODE]
#
# MODE, 12 (the default) or 11, is handed to the program as ENGINE_MODE; the program sets its
# screen and QV_SCREEN_MODE from it. A QV_SCREEN_MODE of the caller's is not passed on, so
# that the program's own ENVIRON line is what qvdefine sees. The program's screen output goes
# to standard output, PC-BASIC's own messages to standard error. The program ends with SYSTEM;
# one that stops at an error, or at END, ends PC-BASIC too (--quit), where it would wait at "Ok".
set -eu
usage() {
  echo "usage: sh run_with_pcbasic.sh KIT_DIR [PROGRAM] [MODE]   (MODE: 12 or 11)" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 3 ] || usage
here=$(cd "$(dirname "$0")" && pwd)
kit=$1
program=${2:-$here/engine_pcbasic.bas}
mode=${3:-12}
case $mode in 11 | 12) ;; *) usage ;; esac
command -v pcbasic >/dev/null || {
  echo "run_with_pcbasic.sh: pcbasic is missing (Debian: apt-get install python3-pcbasic)" >&2
  exit 1
}
[ -f "$program" ] || { echo "run_with_pcbasic.sh: no program $program" >&2; exit 1; }
case $program in /*) ;; *) program=$PWD/$program ;; esac
# PC-BASIC splits its --shell value at blanks.
case $here in *[[:space:]]*)
  echo "run_with_pcbasic.sh: PC-BASIC cannot start a shell from a directory with blanks" \
    "in its name: $here" >&2
  exit 1
  ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$kit"
unset QV_SCREEN_MODE
status=0
# -o STDOUT: shows the screen output whatever standard input is (PC-BASIC shows none when
# its input is at its end); its session, which it cannot save with a pipe as input, goes to
# the temporary directory, and the warning that it was not saved is left out of its log.
ENGINE_MODE=$mode pcbasic "$program" --interface=none --quit -o STDOUT: \
  --shell="sh $here/pcbasic_shell.sh" --state="$work/session" --logfile="$work/log" ||
  status=$?
[ ! -s "$work/log" ] || grep -v 'Failed to save session' "$work/log" >&2 || true
exit "$status"
