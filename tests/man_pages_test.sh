#!/bin/sh
# The man pages render without errors, and each holds the sections it takes from the
# guides (a section that went missing from a guide would leave a page without them). At 80
# columns they render without a single warning of troff, and hyphenate nothing (it split
# file names and settings across lines).
#
#   tests/man_pages_test.sh MAN_DIR
set -eu
dir=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
check() {  # PAGE TEXT...: the page renders and shows every TEXT
  page=$1
  shift
  if ! groff -man -t -Tutf8 "$dir/$page.1" >"$out/$page.txt" 2>"$out/$page.err" ||
     grep -qi 'error' "$out/$page.err"; then
    echo "$page(1) does not render:" >&2
    cat "$out/$page.err" >&2
    failed=1
    return
  fi
  # What `MANWIDTH=80 man -l PAGE` runs: a line length of 78 columns.
  groff -k -man -t -Tutf8 -rLL=78n -rLT=78n "$dir/$page.1" >"$out/$page.80" 2>"$out/$page.err80"
  if [ -s "$out/$page.err80" ]; then
    echo "$page(1) warns at 80 columns:" >&2
    cat "$out/$page.err80" >&2
    failed=1
  fi
  # A hyphenation break ends its line with U+2010; a hyphen of the text is an ASCII one.
  if grep -n '‐$' "$out/$page.80" >"$out/$page.hyphenated"; then
    echo "$page(1) hyphenates at 80 columns:" >&2
    sed 's/.\x08//g' "$out/$page.hyphenated" >&2
    failed=1
  fi
  for text in NAME SYNOPSIS DESCRIPTION "$@"; do
    # Rendering hyphenates and adjusts; compare without them.
    if ! sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' "$out/$page.txt" | tr -s ' \n' ' ' |
         sed 's/‐ //g' | grep -qF -- "$text"; then
      echo "$page(1) lacks: $text" >&2
      failed=1
    fi
  done
}
check qvverify "FILES OK" "EXIT STATUS" QV_SCREEN_MODE "offset 1344" "1345-byte"
check qvdefine 'SHELL "QVDEFINE"' 851985 qvsprdef.tmp.XXXXXXXX.new "EXIT STATUS" QV_SNAPSHOT
check qvsprites --background --terminal "terminator line"
[ $failed -eq 0 ] && echo "3 man pages render"
exit $failed
