#!/usr/bin/env bash
# tools/check_kits.sh on a distribution of this machine's platform: it passes a sound one, and
# fails, naming the archive, a kit that does not verify although its sums hold, sums that do
# not hold, and a SHA256SUMS that lists no Linux kit.
#
#   tests/check_kits_test.sh SOURCE_DIR RELEASE_BUILD_DIR
set -euo pipefail
source_dir=$1
release=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-check-kits-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT
chmod 0755 "$dir"
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

"$release/bin/distribution_source" stand-ins "$dir/source"
QV_RELEASE_BUILD_DIR=$release SOURCE_DATE_EPOCH=1700000000 \
  "$source_dir/tools/make_distribution.sh" "$dir/source" "$dir/out" >/dev/null
kit=quorva-linux-x86_64

# Runs check_kits.sh on a copy of the distribution spoilt by the command SPOIL (run in the
# copy); EXPECTED is the start of its last line on standard error, empty for a pass.
check() {
  local what=$1 spoil=$2 expected=$3 copy=$dir/case
  rm -rf "$copy"
  cp -R "$dir/out" "$copy"
  (cd "$copy" && eval "$spoil")
  local status=0 out
  out=$("$source_dir/tools/check_kits.sh" "$copy" 2>&1) || status=$?
  if [ -z "$expected" ]; then
    [ $status -eq 0 ] || fail "$what: exit status $status: $out"
    [ "$(grep -c ': unpacked by .*, verified .*33 files audited ok' <<<"$out")" -eq 2 ] ||
      fail "$what: not both kits verified: $out"
  else
    [ $status -eq 1 ] || fail "$what: exit status $status, expected 1: $out"
    [[ $(tail -n 1 <<<"$out") == "check_kits: $expected"* ]] ||
      fail "$what: expected \"$expected\", got: $out"
  fi
}

check "a sound distribution" : ""
# One byte more in a lesson, packed again and summed again: only the kit's own check sees it.
check "a changed file in the tar, its sum made anew" "
  mkdir unpacked && tar -xzf $kit.tar.gz -C unpacked && echo >>unpacked/game5.bas &&
  (cd unpacked && tar -czf ../$kit.tar.gz -- *) && sha256sum -- $kit.zip $kit.tar.gz >SHA256SUMS" \
  "$kit.tar.gz: the kit did not verify (status byte 'n')"
check "a changed archive" "echo >>$kit.zip" "the sums in"
check "no Linux kit listed" "grep tools SHA256SUMS >sums && mv sums SHA256SUMS" \
  "$dir/case/SHA256SUMS lists no Linux kit"
exit $failed
