#!/usr/bin/env bash
# Makes a distribution of the kit: checks SOURCE_DIR (every file of the manifest but the
# two programs and the marker qvcon.qv_) against the manifest's names, builds the release
# programs of each platform, writes the rows of the kit's real lengths and that platform's
# programs' own lengths into its qvverify, adds a marker that is not verified, and writes
# OUTPUT_DIR/quorva-PLATFORM.zip and OUTPUT_DIR/quorva-PLATFORM.tar.gz. Beside them goes
# the tools archive for the engine's author: qvsprites, its usage texts and the engine
# guide's example, as quorva-tools-PLATFORM.tar.gz (Linux) or quorva-tools-PLATFORM.zip
# (Windows). OUTPUT_DIR/SHA256SUMS holds the sums of every archive of the run (the form that
# sha256sum -c reads). The same sources give the same archives, byte for byte.
#
#   tools/make_distribution.sh [--target PLATFORM|all] [--sign SECRET_KEY] SOURCE_DIR OUTPUT_DIR
#
# PLATFORM is linux-x86_64 (the default), linux-arm64, linux-armhf or windows-x86_64
# (linux and windows are the x86-64 ones); all makes every platform's archives in one run.
#
# --sign signs SHA256SUMS with the minisign secret key SECRET_KEY into
# OUTPUT_DIR/SHA256SUMS.minisig. A key with a password makes minisign ask for it, or reads
# it from the file that $QV_SIGN_PASSWORD_FILE names; it is never an argument.
#
# It runs on x86-64 Linux. The native release build lives in $QV_RELEASE_BUILD_DIR (default
# build/release); it makes the linux-x86_64 programs and the maker's own tools. Every other
# platform is built beside it, in $QV_RELEASE_BUILD_DIR-PLATFORM (the Windows one in
# $QV_WINDOWS_RELEASE_BUILD_DIR when that is set). The archives' file times are
# $SOURCE_DATE_EPOCH, or else the time of the source's last commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
platforms_known=(linux-x86_64 linux-arm64 linux-armhf windows-x86_64)
usage() { echo "usage: tools/make_distribution.sh [--target PLATFORM|all] [--sign SECRET_KEY] SOURCE_DIR OUTPUT_DIR (PLATFORM: ${platforms_known[*]})" >&2; exit 2; }

target=linux-x86_64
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

case $target in
  all) platforms=("${platforms_known[@]}") ;;
  linux) platforms=(linux-x86_64) ;;
  windows) platforms=(windows-x86_64) ;;
  linux-x86_64 | linux-arm64 | linux-armhf | windows-x86_64) platforms=("$target") ;;
  *) say "unknown target $target (known: ${platforms_known[*]}, all; linux and windows are the x86-64 ones)"; exit 2 ;;
esac

# The native build is linux-x86_64's, and the cross compilers are those of an x86-64 machine.
if [ "$(uname -m)" != x86_64 ]; then
  say "this machine is $(uname -m): a distribution is made on an x86-64 Linux machine"
  exit 2
fi
# The compiler each platform needs, and the job of install_dependencies.sh that installs it.
compiler_of() {
  case $1 in
    linux-x86_64) echo "g++ demo" ;;
    linux-arm64) echo "aarch64-linux-gnu-g++ arm64" ;;
    linux-armhf) echo "arm-linux-gnueabihf-g++ armhf" ;;
    windows-x86_64) echo "x86_64-w64-mingw32-g++-posix windows" ;;
  esac
}

# Told before the build, not after it.
for tool in cmake g++ zip flock; do
  command -v "$tool" >/dev/null ||
    { say "$tool is missing: tools/install_dependencies.sh demo installs what this needs"; exit 2; }
done
for platform in "${platforms[@]}"; do
  read -r compiler job < <(compiler_of "$platform")
  command -v "$compiler" >/dev/null ||
    { say "$compiler is missing, which builds the $platform programs: tools/install_dependencies.sh $job installs what that needs"; exit 2; }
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

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif ! epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  say "no commit to take the files' time from: set SOURCE_DATE_EPOCH (seconds since 1970)"
  exit 2
fi
[[ $epoch =~ ^[0-9]+$ ]] && [ "$epoch" -ge 315532800 ] ||
  { say "SOURCE_DATE_EPOCH must be a time from 1980 on, in seconds since 1970"; exit 2; }

# The native release build makes the linux-x86_64 programs and the maker's own tools, which
# run here whatever the target.
build=${QV_RELEASE_BUILD_DIR:-$root/build/release}
maker=$build/bin

# What differs from platform to platform: how its programs are built (build_programs copies
# them into the directory it is given), their files' names (which are also their names in
# the manifest), and the form of its tools archive.
set_platform() {
  platform=$1
  case $platform in
    windows-*)
      programs=(qvverify.exe qvdefine.exe)
      sprites=qvsprites.exe
      tools_archive=quorva-tools-$platform.zip
      ;;
    *)
      programs=(qvverify qvdefine)
      sprites=qvsprites
      tools_archive=quorva-tools-$platform.tar.gz
      ;;
  esac
}
build_programs() {
  case $platform in
    linux-x86_64) cp "$work/native"/* "$1/" ;;
    windows-x86_64)
      "$root/tools/build_windows_release.sh" \
        "${QV_WINDOWS_RELEASE_BUILD_DIR:-$build-$platform}" "$maker" "$1"
      ;;
    # Their build tools run here: they come from the native release build as well.
    *) QV_HOST_TOOLS=$maker "$root/tools/build_release.sh" --target "$platform" "$build-$platform" "$1" ;;
  esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-distribution-XXXXXX")
archives=()  # what goes into OUTPUT_DIR, and into SHA256SUMS
partial=()  # files being moved into OUTPUT_DIR
trap 'rm -rf "$work"; rm -f "${partial[@]}"' EXIT

# The native build copies its programs out before another run may build again (runs on one
# build directory take turns).
mkdir "$work/native"
"$root/tools/build_release.sh" "$build" "$work/native"
# The source is checked once, before any other platform's build.
if ! "$maker/distribution_source" stage "$source_dir" "$work/staged" >"$work/names"; then
  say "$source_dir does not hold the kit's files as the manifest lists them; nothing was written to $output_dir"
  exit 1
fi

# Neither tool may take options from the environment; both store the files in manifest order.
unset ZIPOPT ZIP TAR_OPTIONS GZIP
# Writes ARCHIVE (.zip or .tar.gz, a path in $work) of the files NAMES... of directory DIR,
# with the times and modes they have there.
pack() {
  local dir=$1 archive=$2
  shift 2
  case $archive in
    *.zip)
      (cd "$dir" && TZ=UTC0 zip -X -D -q "$archive" -- "$@")
      # zip marks the entries that look like text, and unzip -a would change their line ends
      # and lengths; every entry is stored as bytes, so it is marked binary.
      "$maker/mark_zip_binary" "$archive"
      ;;
    *.tar.gz)
      (cd "$dir" && tar --format=ustar --owner=0 --group=0 --numeric-owner --no-recursion \
        -cf - -- "$@") | gzip -9 -n >"$archive"
      ;;
  esac
}

declare -A sizes  # "PLATFORM PROGRAM" -> length, for the summary
for p in "${platforms[@]}"; do
  set_platform "$p"
  mkdir "$work/$platform" "$work/$platform/programs"
  build_programs "$work/$platform/programs"
  kit=$work/$platform/kit
  cp -R "$work/staged" "$kit"
  for program in "${programs[@]}"; do cp "$work/$platform/programs/$program" "$kit/$program"; done
  "$maker/stamp_manifest" "$kit/${programs[0]}" "$kit/${programs[1]}" "$kit"
  for program in "${programs[@]}"; do sizes["$platform $program"]=$(stat -c %s "$kit/$program"); done

  # Owner-writable (qvverify makes them read-only), the programs executable, one time for all.
  mapfile -t names <"$work/names"
  # The manifest's program rows carry the programs' own names (qvverify.exe on Windows).
  for i in "${!names[@]}"; do
    for program in "${programs[@]}"; do
      if [ "${names[$i]}" = "${program%.exe}" ]; then names[$i]=$program; fi
    done
  done
  chmod 0644 "$kit"/*
  for program in "${programs[@]}"; do chmod 0755 "$kit/$program"; done
  touch -h -d "@$epoch" "$kit"/*
  for form in zip tar.gz; do
    pack "$kit" "$work/quorva-$platform.$form" "${names[@]}"
    archives+=("quorva-$platform.$form")
  done

  # The tools archive: qvsprites as built for the platform, its usage texts (the native
  # program's, which are the same), the guide's example engine and, but for Windows, its
  # bwbasic runner, with the same times and modes as the kit's files.
  sprites_dir=$work/$platform/tools
  mkdir "$sprites_dir"
  tool_names=("$sprites" qvsprites.txt defshape.bas)
  cp "$work/$platform/programs/$sprites" "$sprites_dir/$sprites"
  {
    "$work/native/qvsprites" --help
    echo
    "$work/native/qvsprites" import --help
  } >"$sprites_dir/qvsprites.txt"
  cp "$root/docs/examples/defshape.bas" "$sprites_dir/"
  case $platform in
    # Texts with CR LF, as Windows' editors and QBasic read them; and no shell script,
    # which Windows cannot run.
    windows-*) sed -i 's/\r*$/\r/' "$sprites_dir/qvsprites.txt" "$sprites_dir/defshape.bas" ;;
    *)
      # And the PC-BASIC engine with its runner and SHELL wrapper, which start ./qvdefine.
      tool_names+=(run_with_bwbasic.sh engine_pcbasic.bas run_with_pcbasic.sh pcbasic_shell.sh)
      for name in run_with_bwbasic.sh engine_pcbasic.bas run_with_pcbasic.sh pcbasic_shell.sh; do
        cp "$root/docs/examples/$name" "$sprites_dir/"
      done
      ;;
  esac
  # The editors' palette files, made from the programs' own palette table.
  mkdir "$sprites_dir/palettes"
  "$maker/palette_files" "$sprites_dir/palettes"
  tool_names+=(palettes $(cd "$sprites_dir" && LC_ALL=C ls -d palettes/*))
  chmod 0644 "$sprites_dir"/palettes/* "$sprites_dir"/*
  chmod 0755 "$sprites_dir/$sprites" "$sprites_dir/palettes"
  touch -h -d "@$epoch" "$sprites_dir"/palettes/* "$sprites_dir"/*
  pack "$sprites_dir" "$work/$tools_archive" "${tool_names[@]}"
  archives+=("$tools_archive")
done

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
echo "Distribution of ${#names[@]} files for ${platforms[*]} in $output_dir:"
(cd "$output_dir" && sha256sum -- "${archives[@]}" | while read -r sum file; do
  printf '  %-33s %9d bytes  sha256 %s\n' "$file" "$(stat -c %s "$file")" "$sum"
done)
for p in "${platforms[@]}"; do
  set_platform "$p"
  printf '  %s: %s of %d bytes and %s of %d bytes\n' "$platform" \
    "${programs[0]}" "${sizes["$platform ${programs[0]}"]}" \
    "${programs[1]}" "${sizes["$platform ${programs[1]}"]}"
done
echo "  SHA256SUMS$([ -n "$secret_key" ] && echo ' and its signature SHA256SUMS.minisig')"
