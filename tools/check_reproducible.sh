#!/usr/bin/env bash
# Checks that the distribution depends on the source alone: copies the source tree into two
# directories of different paths, makes a distribution from the same stand-ins in each (as
# root, the second as user 65534, so a second user builds it), and compares the archives and
# the programs in them byte for byte.
#
#   tools/check_reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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

echo "First build, in $first"
"$first/tools/build_release.sh" "$first/build"
"$first/build/bin/distribution_source" stand-ins "$work/source"
QV_RELEASE_BUILD_DIR=$first/build "$first/tools/make_distribution.sh" "$work/source" "$work/out-a"
echo "Second build, in $second${as_second_user:+, as user 65534}"
mkdir "$work/out-b"
[ ${#as_second_user[@]} -eq 0 ] || chown 65534:65534 "$work/out-b"
"${as_second_user[@]}" env QV_RELEASE_BUILD_DIR="$second/build" \
  "$second/tools/make_distribution.sh" "$work/source" "$work/out-b"

status=0
for archive in quorva.zip quorva.tar.gz quorva-tools.tar.gz SHA256SUMS; do
  if cmp -s "$work/out-a/$archive" "$work/out-b/$archive"; then
    echo "$archive: the same $(stat -c %s "$work/out-a/$archive") bytes from both builds"
  else
    echo "$archive differs between the builds" >&2
    status=1
  fi
done
for program in qvverify qvdefine; do
  if ! cmp "$first/build/bin/$program" "$second/build/bin/$program"; then
    echo "$program differs between the builds" >&2
    status=1
  fi
done
exit $status
