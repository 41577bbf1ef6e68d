#!/usr/bin/env bash
# Checks that the distribution depends on the source alone: copies the source tree into two
# directories of different paths, makes a distribution of every platform from the same
# stand-ins in each (as root, the second as user 65534, so a second user builds it), and
# compares the archives, SHA256SUMS and the programs as built, byte for byte. Then each Linux
# kit of the first is unpacked and verified by an ordinary user (tools/check_kits.sh).
#
#   tools/check_reproducible.sh [--target PLATFORM|all]       (all is the default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=all
case ${1:-} in
  --target) [ $# -eq 2 ] || { echo "usage: tools/check_reproducible.sh [--target PLATFORM|all]" >&2; exit 2; }; target=$2 ;;
  "") ;;
  *) echo "usage: tools/check_reproducible.sh [--target PLATFORM|all]" >&2; exit 2 ;;
esac
# The cross compilers and their libraries, and qemu for the kits' check.
case $target in
  all) jobs=(windows arm64 armhf) ;;
  windows | windows-x86_64) jobs=(windows) ;;
  linux-arm64) jobs=(arm64) ;;
  linux-armhf) jobs=(armhf) ;;
  *) jobs=() ;;
esac
for job in "${jobs[@]}"; do "$root/tools/install_dependencies.sh" "$job"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

first=$work/a
second=$work/another/copy/of/the/source
mkdir -p "$first" "$second"
# The tree as it stands, uncommitted changes included.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - -cf "$work/source.tar")
tar -xf "$work/source.tar" -C "$first"
tar -xf "$work/source.tar" -C "$second"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

as_second_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$work/another"
  as_second_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/another")
else
  echo "check_reproducible: not root, so both builds are by $(id -un)" >&2
fi

# Each platform's build lands beside the native one, in build-PLATFORM.
unset QV_WINDOWS_RELEASE_BUILD_DIR QV_HOST_TOOLS
echo "First build, in $first"
"$first/tools/build_release.sh" "$first/build"
"$first/build/bin/distribution_source" stand-ins "$work/source"
QV_RELEASE_BUILD_DIR=$first/build \
  "$first/tools/make_distribution.sh" --target "$target" "$work/source" "$work/out-a"
echo "Second build, in $second${as_second_user:+, as user 65534}"
mkdir "$work/out-b"
[ ${#as_second_user[@]} -eq 0 ] || chown 65534:65534 "$work/out-b"
"${as_second_user[@]}" env QV_RELEASE_BUILD_DIR="$second/build" \
  "$second/tools/make_distribution.sh" --target "$target" "$work/source" "$work/out-b"

status=0
mapfile -t archives < <(awk '{print $2}' "$work/out-a/SHA256SUMS")
if [ "$(ls "$work/out-a")" != "$(ls "$work/out-b")" ]; then
  echo "the builds wrote different files: $(ls "$work/out-a" | tr '\n' ' ')against $(ls "$work/out-b" | tr '\n' ' ')" >&2
  status=1
fi
for archive in "${archives[@]}" SHA256SUMS; do
  if cmp -s "$work/out-a/$archive" "$work/out-b/$archive"; then
    printf '%-34s the same %9d bytes from both builds\n' "$archive:" "$(stat -c %s "$work/out-a/$archive")"
  else
    echo "$archive differs between the builds" >&2
    status=1
  fi
done
# The programs as linked, before the stamp, of every platform built.
for bin in "$first"/build/bin "$first"/build-*/bin; do
  for program in "$bin"/qvverify "$bin"/qvdefine "$bin"/qvsprites "$bin"/qv*.exe; do
    [ -f "$program" ] || continue
    other=$second/${program#"$first/"}
    if ! cmp "$program" "$other"; then
      echo "${program#"$first/"} differs between the builds" >&2
      status=1
    fi
  done
done
[ $status -eq 0 ] || exit $status
"$root/tools/check_kits.sh" "$work/out-a"
