#!/usr/bin/env bash
# Makes a distribution of the kit: checks SOURCE_DIR (every file of the manifest but the
# two programs and the marker qvcon.qv_) against the manifest's names, builds the release
# programs, writes the rows of the kit's real lengths and the programs' own lengths into
# qvverify, adds a marker that is not verified, and writes OUTPUT_DIR/quorva.zip and
# OUTPUT_DIR/quorva.tar.gz, with OUTPUT_DIR/SHA256SUMS of the archives (the form that
# sha256sum -c reads). Beside them goes the tools archive for the engine's author:
# qvsprites, its usage texts and the engine guide's example, as quorva-tools.tar.gz (linux)
# or quorva-tools.zip (windows). The same sources give the same archives, byte for byte.
#
#   tools/make_distribution.sh [--target linux|windows] [--sign SECRET_KEY] SOURCE_DIR OUTPUT_DIR
#
# --sign signs SHA256SUMS with the minisign secret key SECRET_KEY into
# OUTPUT_DIR/SHA256SUMS.minisig. A key with a password makes minisign ask for it, or reads
# it from the file that $QV_SIGN_PASSWORD_FILE names; it is never an argument.
#
# The release build lives in $QV_RELEASE_BUILD_DIR (default build/release). The archives'
# file times are $SOURCE_DATE_EPOCH, or else the time of the source's last commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: tools/make_distribution.sh [--target linux|windows] [--sign SECRET_KEY] SOURCE_DIR OUTPUT_DIR" >&2; exit 2; }

target=linux
secret_key=
while [ $# -gt 0 ]; do
  case $1 in
    --target) [ $# -ge 2 ] || usage; target=$2; shift 2 ;;
    --target=*) target=${1#--target=}; shift ;;
    --sign) [ $# -ge 2 ] || usage; secret_key=$2; shift 2 ;;
    --sign=*) secret_key=${1#--sign=}; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
source_dir=$1
output_dir=$2
# A directory named "-x" must not be taken for an option by the commands below.
case $source_dir in -*) source_dir=./$source_dir ;; esac
case $output_dir in -*) output_dir=./$output_dir ;; esac
say() { echo "make_distribution: $*" >&2; }
# Told before the build, not after it.
for tool in cmake g++ zip flock; do
  command -v "$tool" >/dev/null ||
    { say "$tool is missing: tools/install_dependencies.sh demo installs what this needs"; exit 2; }
done
if [ -n "$secret_key" ]; then
  command -v minisign >/dev/null ||
    { say "minisign is missing (Debian's minisign package); --sign needs it"; exit 2; }
  [ -f "$secret_key" ] && [ -r "$secret_key" ] ||
    { say "$secret_key is not a readable file; --sign takes a minisign secret key"; exit 2; }
  if [ -n "${QV_SIGN_PASSWORD_FILE:-}" ] && [ ! -r "$QV_SIGN_PASSWORD_FILE" ]; then
    say "QV_SIGN_PASSWORD_FILE $QV_SIGN_PASSWORD_FILE is not a readable file"
    exit 2
  fi
fi
if [ -e "$output_dir" ] && [ ! -d "$output_dir" ]; then
  say "$output_dir is not a directory; OUTPUT_DIR is where the archives go"
  exit 2
fi
# Archives written into the source directory would be files too many there for every later
# run. Compared as real paths (links resolved; parts yet to be made taken as they stand).
real_source=$(realpath -m -- "$source_dir")
real_output=$(realpath -m -- "$output_dir")
case $real_output/ in
  "${real_source%/}"/*)
    say "OUTPUT_DIR $output_dir is $([ "$real_output" = "$real_source" ] && echo the same directory as || echo inside) SOURCE_DIR $source_dir; choose an output directory outside the source directory"
    exit 2 ;;
esac

# What differs from target to target: how the programs are built (build_programs copies
# them into the directory it is given), their files' names (which are also their names in
# the manifest), and where the maker's own tools for this machine are.
case $target in
  linux)
    build=${QV_RELEASE_BUILD_DIR:-$root/build/release}
    build_programs() { "$root/tools/build_release.sh" "$build" "$1"; }
    programs=(qvverify qvdefine)
    sprites=qvsprites
    tools_archive=quorva-tools.tar.gz
    tools=$build/bin
    ;;
  windows)
    # The build tools run here: they come from the native release build.
    build=${QV_RELEASE_BUILD_DIR:-$root/build/release}
    windows_build=${QV_WINDOWS_RELEASE_BUILD_DIR:-$root/build/release-windows}
    build_programs() {
      "$root/tools/build_release.sh" "$build"
      "$root/tools/build_windows_release.sh" "$windows_build" "$build/bin" "$1"
    }
    programs=(qvverify.exe qvdefine.exe)
    sprites=qvsprites.exe
    tools_archive=quorva-tools.zip
    tools=$build/bin
    ;;
  *) say "unknown target $target (known: linux, windows)"; exit 2 ;;
esac

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif ! epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  say "no commit to take the files' time from: set SOURCE_DATE_EPOCH (seconds since 1970)"
  exit 2
fi
[[ $epoch =~ ^[0-9]+$ ]] && [ "$epoch" -ge 315532800 ] ||
  { say "SOURCE_DATE_EPOCH must be a time from 1980 on, in seconds since 1970"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-distribution-XXXXXX")
archives=(quorva.zip quorva.tar.gz)  # what goes into OUTPUT_DIR, and into SHA256SUMS
partial=()  # files being moved into OUTPUT_DIR
trap 'rm -rf "$work"; rm -f "${partial[@]}"' EXIT
kit=$work/kit

mkdir "$work/programs"
build_programs "$work/programs"
if ! "$tools/distribution_source" stage "$source_dir" "$kit" >"$work/names"; then
  say "$source_dir does not hold the kit's files as the manifest lists them; nothing was written to $output_dir"
  exit 1
fi
for p in "${programs[@]}"; do cp "$work/programs/$p" "$kit/$p"; done
"$tools/stamp_manifest" "$kit/${programs[0]}" "$kit/${programs[1]}" "$kit"

# Owner-writable (qvverify makes them read-only), the programs executable, one time for all.
mapfile -t names <"$work/names"
# The manifest's program rows carry the programs' own names (qvverify.exe on Windows).
for i in "${!names[@]}"; do
  for p in "${programs[@]}"; do
    if [ "${names[$i]}" = "${p%.exe}" ]; then names[$i]=$p; fi
  done
done
chmod 0644 "$kit"/*
for p in "${programs[@]}"; do chmod 0755 "$kit/$p"; done
touch -h -d "@$epoch" "$kit"/*

# Neither tool may take options from the environment; both store the files in manifest order.
unset ZIPOPT ZIP TAR_OPTIONS GZIP
(cd "$kit" && TZ=UTC0 zip -X -D -q "$work/quorva.zip" -- "${names[@]}")
# zip marks the entries that look like text, and unzip -a would change their line ends and
# lengths; every entry is stored as bytes, so it is marked binary.
"$tools/mark_zip_binary" "$work/quorva.zip"
(cd "$kit" && tar --format=ustar --owner=0 --group=0 --numeric-owner --no-recursion \
  -cf - -- "${names[@]}") | gzip -9 -n >"$work/quorva.tar.gz"

# The tools archive: qvsprites as built for the target, its usage texts, the guide's example
# engine and its bwbasic runner, with the same times and modes as the kit's files.
sprites_dir=$work/tools
mkdir "$sprites_dir"
tool_names=("$sprites" qvsprites.txt defshape.bas run_with_bwbasic.sh)
cp "$work/programs/$sprites" "$sprites_dir/$sprites"
{
  "$tools/qvsprites" --help
  echo
  "$tools/qvsprites" import --help
} >"$sprites_dir/qvsprites.txt"
cp "$root/docs/examples/defshape.bas" "$root/docs/examples/run_with_bwbasic.sh" "$sprites_dir/"
chmod 0644 "$sprites_dir"/*
chmod 0755 "$sprites_dir/$sprites"
touch -h -d "@$epoch" "$sprites_dir"/*
if [ "$tools_archive" = quorva-tools.zip ]; then
  (cd "$sprites_dir" && TZ=UTC0 zip -X -D -q "$work/$tools_archive" -- "${tool_names[@]}")
  "$tools/mark_zip_binary" "$work/$tools_archive"
else
  (cd "$sprites_dir" && tar --format=ustar --owner=0 --group=0 --numeric-owner --no-recursion \
    -cf - -- "${tool_names[@]}") | gzip -9 -n >"$work/$tools_archive"
fi
archives+=("$tools_archive")

# The sums by base name, as sha256sum -c reads them in the directory of the archives, and
# their signature, made before anything goes into OUTPUT_DIR so that a refused key leaves
# it as it was.
(cd "$work" && sha256sum -- "${archives[@]}") >"$work/SHA256SUMS"
published=("${archives[@]}" SHA256SUMS)
if [ -n "$secret_key" ]; then
  # A fixed trusted comment: the signature is as reproducible as what it signs.
  sign=(minisign -S -s "$secret_key" -m "$work/SHA256SUMS" -x "$work/SHA256SUMS.minisig"
        -t "quorva distribution SHA256SUMS, timestamp:$epoch")
  signed=0
  if [ -n "${QV_SIGN_PASSWORD_FILE:-}" ]; then
    # minisign prompts for the password even when it comes from a file, and no one is
    # there to read the prompt: what it says goes to the log without it.
    "${sign[@]}" <"$QV_SIGN_PASSWORD_FILE" >/dev/null 2>"$work/minisign.err" || signed=$?
    sed 's/^Password: //; /^$/d' "$work/minisign.err" >&2
  else
    "${sign[@]}" >/dev/null || signed=$?
  fi
  [ "$signed" -eq 0 ] ||
    { say "minisign could not sign SHA256SUMS with $secret_key; nothing was written to $output_dir"; exit 1; }
  published+=(SHA256SUMS.minisig)
fi

mkdir -p "$output_dir"
for a in "${published[@]}"; do
  partial=("$(mktemp "$output_dir/.$a.XXXXXX")")
  cp "$work/$a" "${partial[0]}"
  chmod 0644 "${partial[0]}"
  mv -f "${partial[0]}" "$output_dir/$a"
  partial=()
done
# A signature left by an earlier signed run would not match the new sums.
if [ -z "$secret_key" ]; then rm -f -- "$output_dir/SHA256SUMS.minisig"; fi
echo "Distribution of ${#names[@]} files in $output_dir:"
(cd "$output_dir" && sha256sum -- "${archives[@]}" | while read -r sum file; do
  printf '  %-19s %9d bytes  sha256 %s\n' "$file" "$(stat -c %s "$file")" "$sum"
done)
printf '  with %s of %d bytes and %s of %d bytes\n' "${programs[0]}" \
  "$(stat -c %s "$kit/${programs[0]}")" "${programs[1]}" "$(stat -c %s "$kit/${programs[1]}")"
echo "  SHA256SUMS$([ -n "$secret_key" ] && echo ' and its signature SHA256SUMS.minisig')"
