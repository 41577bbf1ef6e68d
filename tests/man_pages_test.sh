#!/bin/sh
# The man pages render without errors, and each holds the sections it takes from the
# guides (a section that went missing from a guide would leave a page without them). At 80
# columns they render without a single warning of troff, hyphenate nothing (it split file
# names and settings across lines) and have no line wider than the terminal. They point at
# nothing a man page lacks: no "see above" or "see below" (what a guide has above may not be
# in the page) and no "(see X)" but for a heading of the page, no picture that the text
# leads in to, and a SEE ALSO that names the pages
# and files that ship (the kit's, as the manifest lists them, and the tools archive's, as
# tools/make_distribution.sh puts them there), no file of the source tree.
#
#   tests/man_pages_test.sh MAN_DIR SOURCE_DIR
set -eu
dir=$1
source_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
# The names a page's SEE ALSO gives: pages that are built beside it, files that ship.
see_also() {
  sed -n '/^SEE ALSO/,/^[A-Z]/p' "$out/$1.shown" | sed '1d; /^[A-Z]/d' | tr -s ' \n' ' ' \
    >"$out/$1.see"
  [ -s "$out/$1.see" ] || { echo "$1(1) has no SEE ALSO" >&2; failed=1; return; }
  for ref in $(grep -oE '[a-z]+\(1\)' "$out/$1.see"); do
    [ -f "$dir/${ref%(1)}.1" ] || { echo "$1(1) names $ref, which is not built" >&2; failed=1; }
  done
  for file in $(sed 's/[a-z]*(1)//g' "$out/$1.see" | grep -oE '[A-Za-z0-9_./-]+\.[A-Za-z0-9]+'); do
    case $file in
      */*) echo "$1(1) names $file, a path of the source tree" >&2; failed=1 ;;
      *) tr -d '\r' <"$source_dir/verifier/distribution_manifest.txt" | cut -d, -f1 |
           tr -d ' ' | grep -qixF "$file" ||
           grep -qwF "$file" "$source_dir/tools/make_distribution.sh" ||
           { echo "$1(1) names $file, which no archive ships" >&2; failed=1; } ;;
    esac
  done
}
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
  # What the terminal shows: no escapes, no overstriking; characters, not bytes, counted.
  sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' "$out/$page.80" >"$out/$page.shown"
  if LC_ALL=C.UTF-8 grep -n '.\{81,\}' "$out/$page.shown" >"$out/$page.wide"; then
    echo "$page(1) has lines wider than 80 columns:" >&2
    cat "$out/$page.wide" >&2
    failed=1
  fi
  if tr -s ' \n' ' ' <"$out/$page.shown" | grep -oiE '.{0,40}see (above|below).{0,10}' >&2; then
    echo "$page(1) points above or below, at what a guide has there" >&2
    failed=1
  fi
  # A "(see X)" names a heading of the page (a section at column 0, a subsection at 3).
  sed -n 's/^\(   \)\{0,1\}\([^ ].*\)$/\2/p' "$out/$page.shown" >"$out/$page.headings"
  tr -s ' \n' ' ' <"$out/$page.shown" | grep -oE '\(see [^)]*\)' | sed 's/^(see //; s/)$//' |
    while IFS= read -r target; do
      grep -qixF -- "$target" "$out/$page.headings" ||
        { echo "$page(1) says (see $target), which is no heading of the page" >&2; exit 1; }
    done || failed=1
  if grep -F 'QV-PICTURE-LEFT-OUT' "$dir/$page.1" >&2; then
    echo "$page(1) leads in to a picture that a man page leaves out" >&2
    failed=1
  fi
  see_also "$page"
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
check qvsprites --background --terminal "terminator line" ENVIRONMENT COLUMNS "qvsprites reads"
[ $failed -eq 0 ] && echo "3 man pages render"
exit $failed
