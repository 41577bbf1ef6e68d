#!/usr/bin/env bash
# Checks a distribution as learners get it: the sums in DIR/SHA256SUMS, then every Linux kit
# archive listed there, unpacked by an ordinary user (65534 when run as root) into a fresh
# directory and verified by its own qvverify where it runs, natively or under qemu's
# user-mode emulator (qemu-aarch64, qemu-arm; binfmt_misc need not be mounted, the emulator
# is started by name). The verified kit's audit must find every file ok, and its qvdefine
# must define the sample shapes into the same sprite file on every platform.
#
#   tools/check_kits.sh DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: tools/check_kits.sh DIR" >&2; exit 2; }
dir=$(cd "$1" && pwd)
fail() { echo "check_kits: $*" >&2; exit 1; }

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-kits-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
cp "$root/tools/demo/shapes_small.chr" "$work/shapes.chr"
chmod 0644 "$work/shapes.chr"

# The learner's copy of what was published, which that user may read wherever DIR is.
mkdir "$work/download"
cp "$dir/SHA256SUMS" "$work/download/"
while read -r _ archive; do cp "$dir/$archive" "$work/download/"; done <"$dir/SHA256SUMS"
chmod -R a+rX "$work/download"
dir=$work/download
(cd "$dir" && "${as_user[@]}" sha256sum -c --quiet SHA256SUMS) || fail "the sums in $1/SHA256SUMS do not hold"

# How a platform's programs are started on this machine.
runner_of() {
  local machine
  machine=$(uname -m)
  case $1 in
    linux-x86_64) [ "$machine" = x86_64 ] || echo qemu-x86_64 ;;
    linux-arm64) [ "$machine" = aarch64 ] || echo qemu-aarch64 ;;
    linux-armhf) [ "$machine" = armv7l ] || echo qemu-arm ;;
  esac
}

checked=0
reference=
while read -r _ archive; do
  case $archive in
    quorva-linux-*.tar.gz) platform=${archive#quorva-}; platform=${platform%.tar.gz} ;;
    quorva-linux-*.zip) platform=${archive#quorva-}; platform=${platform%.zip} ;;
    *) continue ;;
  esac
  runner=$(runner_of "$platform")
  if [ -n "$runner" ] && ! command -v "$runner" >/dev/null; then
    fail "$runner is missing, which runs the $platform programs here (Debian's qemu-user)"
  fi
  kit=$work/${archive//./-}
  mkdir "$kit"
  [ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$kit"
  case $archive in
    *.zip) (cd "$kit" && "${as_user[@]}" unzip -q "$dir/$archive") ;;
    *) (cd "$kit" && "${as_user[@]}" tar -xzf "$dir/$archive") ;;
  esac
  run=("${as_user[@]}" env QV_DISPLAY=none)
  [ -z "$runner" ] || run+=("$runner")

  (cd "$kit" && "${run[@]}" ./qvverify </dev/null) || fail "$archive: qvverify failed"
  status=$(dd if="$kit/qvcon.qv_" bs=1 skip=1344 count=1 2>/dev/null)
  [ "$status" = V ] || fail "$archive: the kit did not verify (status byte '$status')"
  audit=$(cd "$kit" && "${run[@]}" ./qvverify --audit </dev/null) ||
    fail "$archive: the audit failed:"$'\n'"$audit"
  if [ "$(grep -c ': ok$' <<<"$audit")" -ne 31 ] ||
      [ "$(grep -c ': ok (by length alone)$' <<<"$audit")" -ne 2 ]; then
    fail "$archive: the audit did not find every file ok:"$'\n'"$audit"
  fi

  (cd "$kit" && "${as_user[@]}" cp "$work/shapes.chr" qvchrdef.tmp &&
    "${run[@]}" ./qvdefine </dev/null >/dev/null) || fail "$archive: qvdefine failed"
  [ -f "$kit/qvsprdef.tmp" ] || fail "$archive: qvdefine wrote no sprite file"
  if [ -z "$reference" ]; then
    reference=$kit/qvsprdef.tmp
  elif ! cmp -s "$reference" "$kit/qvsprdef.tmp"; then
    fail "$archive: qvdefine's sprite file differs from that of ${reference#"$work/"}"
  fi
  echo "$archive: unpacked by $("${as_user[@]}" id -un), verified${runner:+ under $runner} (status V, 33 files audited ok), sample shapes defined"
  checked=$((checked + 1))
done <"$dir/SHA256SUMS"
[ $checked -gt 0 ] || fail "$1/SHA256SUMS lists no Linux kit"
