#!/usr/bin/env bash
# What the guides say of a distribution holds for one made as the maintainer's guide says,
# from the demonstration's stand-ins: every figure they give of it (the number of files, the
# bytes in all, the archives' and the programs' lengths, the lines of SHA256SUMS) is the
# real one, within 5% where the guide says "about", and the tools it names in
# build/release/bin are there after tools/make_distribution.sh alone.
#
#   tests/maintainer_guide_test.sh SOURCE_DIR RELEASE_BUILD_DIR
#   tests/maintainer_guide_test.sh --windows SOURCE_DIR KIT_DIR
#       The figures of the Windows programs, in a kit unpacked from a Windows distribution.
#
# A figure is found by the words around it, so a guide that words it otherwise fails here
# until this test finds it again.
set -euo pipefail
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi
[ $# -eq 2 ] || { echo "usage: tests/maintainer_guide_test.sh [--windows] SOURCE_DIR RELEASE_BUILD_DIR|KIT_DIR" >&2; exit 2; }
source_dir=$1
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# A guide as one line, so that a figure is found wherever the text wraps.
guide() { tr -s ' \n' '  ' <"$source_dir/docs/$1"; }
# Sets `text` to what PATTERN (an extended regular expression) matches in guide FILE; a
# guide without it fails.
said() {
  text=$(guide "$1" | grep -oE -- "$2" | head -1) || true
  [ -n "$text" ] || fail "docs/$1 no longer says /$2/; this test holds that figure, so change both"
}
number() { tr -d ',' <<<"$1" | grep -oE '[0-9]+(\.[0-9]+)?' | head -1; }
# NAME FIGURE REAL: "about FIGURE" holds for REAL when they are at most 5% apart.
about() {
  [ -n "$2" ] || return 0
  awk -v f="$2" -v r="$3" 'BEGIN { exit !(f >= r * 0.95 && f <= r * 1.05) }' ||
    fail "the guides give $1 as about $2, but it is $3"
}

if $windows; then
  kit=$2
  said making_a_distribution.md '\| Windows \([^|]*\|[^|]*\|[^|]*\|'
  about "qvverify.exe's length" "$(number "$(cut -d'|' -f3 <<<"$text")")" "$(stat -c %s "$kit/qvverify.exe")"
  about "qvdefine.exe's length" "$(number "$(cut -d'|' -f4 <<<"$text")")" "$(stat -c %s "$kit/qvdefine.exe")"
  [ $failed -eq 0 ] && echo "the guide's figures of the Windows programs hold"
  exit $failed
fi

release=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-guide-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# Another copy of the suite may run this test on the same release build at once: its copy
# would take the rows tool away between this one's build and its use, so the two take turns.
exec 8>"$release/.maintainer-guide-test.lock"
flock 8
# A release build that only made distributions has every tool the guide names there: the
# rows tool is taken away first (under the build's lock, which the build takes too).
flock "$release/.lock" rm -f "$release/bin/manifest_rows"
"$release/bin/distribution_source" stand-ins "$dir/source" >/dev/null
QV_RELEASE_BUILD_DIR=$release SOURCE_DATE_EPOCH=1700000000 \
  "$source_dir/tools/make_distribution.sh" "$dir/source" "$dir/out" >"$dir/made.log" 2>&1 ||
  { cat "$dir/made.log" >&2; exit 1; }
for tool in $(guide making_a_distribution.md | grep -oE 'build/release/bin/[a-z_]+' | sort -u); do
  [ -x "$release/bin/${tool##*/}" ] ||
    fail "the guide names $tool, which tools/make_distribution.sh did not build"
done

# The kit's archives are the ones that do not hold the tools.
kit_archives=()
for a in "$dir/out"/*.zip "$dir/out"/*.tar.gz; do
  [[ ${a##*/} == *tools* ]] || kit_archives+=("$a")
done
[ ${#kit_archives[@]} -eq 2 ] || fail "not two kit archives in the distribution: ${kit_archives[*]##*/}"
mkdir "$dir/kit"
for a in "${kit_archives[@]}"; do
  [[ $a == *.tar.gz ]] && tar -xzf "$a" -C "$dir/kit"
done
kit=$dir/kit

# The rows tool's output, as the guide runs it: the kit's files in the manifest's order, each
# with its real length, then the end entry.
if "$release/bin/manifest_rows" "$kit" >"$dir/rows" 2>"$dir/rows.err"; then
  tr -d '\r' <"$dir/rows" | sed 's/^ *//; s/ *, */ /' >"$dir/rows.plain"
  [ "$(tail -1 "$dir/rows.plain")" = "end 0" ] || fail "manifest_rows does not end with the end entry"
  while read -r name length; do
    [ "$name" = end ] || [ "$length" = "$(stat -c %s "$kit/$name" 2>/dev/null)" ] ||
      fail "manifest_rows gives $name $length bytes, the kit's file has $(stat -c %s "$kit/$name" 2>&1)"
  done <"$dir/rows.plain"
  [ "$(grep -vc '^end ' "$dir/rows.plain")" -eq "$(ls "$kit" | wc -l)" ] ||
    fail "manifest_rows does not give a row for every file of the kit"
else
  fail "build/release/bin/manifest_rows on the unpacked kit: $(cat "$dir/rows.err")"
fi

files=$(ls "$kit" | wc -l)
bytes=$(cat "$kit"/* | wc -c)
said making_a_distribution.md 'Its [0-9]+ files, about [0-9.]+ MB in all'
[ -z "$text" ] || [ "$(number "$text")" = "$files" ] || fail "the guide says \"$text\"; the kit has $files files"
about "the demonstration kit's bytes in all" "$(number "${text#*about}")" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
said making_a_distribution.md 'of about [0-9,]+ bytes each'
for a in "${kit_archives[@]}"; do about "${a##*/}'s length" "$(number "$text")" "$(stat -c %s "$a")"; done
for guide_and_pattern in "making_a_distribution.md:The [0-9]+ files at the top level" \
                         "using_the_kit.md:hold the same [0-9]+ files"; do
  said "${guide_and_pattern%%:*}" "${guide_and_pattern#*:}"
  [ -z "$text" ] || [ "$(number "$text")" = "$files" ] || fail "a guide says \"$text\"; the kit has $files files"
done
said making_a_distribution.md '\| [^|]*\(as shipped\) \|[^|]*\|[^|]*\|'
about "qvverify's length" "$(number "$(cut -d'|' -f3 <<<"$text")")" "$(stat -c %s "$kit/qvverify")"
about "qvdefine's length" "$(number "$(cut -d'|' -f4 <<<"$text")")" "$(stat -c %s "$kit/qvdefine")"

# The example of SHA256SUMS: the indented lines after the sentence that brings it, one for
# each line of the real file, with the same names in the same order.
awk '/SHA256SUMS` holds one line per archive/ { found = 1; next }
     found && /^    / { print $2; shown = 1; next }
     found && shown { exit }' "$source_dir/docs/making_a_distribution.md" >"$dir/example"
cut -d' ' -f3 "$dir/out/SHA256SUMS" >"$dir/sums"
cmp -s "$dir/example" "$dir/sums" ||
  fail "the guide's example of SHA256SUMS names $(paste -sd' ' "$dir/example"), the real one $(paste -sd' ' "$dir/sums")"

[ $failed -eq 0 ] && echo "the guides' figures of the demonstration's distribution hold ($files files, $bytes bytes), and manifest_rows is built with it"
exit $failed
