#!/usr/bin/env bash
# Installs the Debian packages that a job needs, and does nothing that is already there.
#
#   tools/install_dependencies.sh [demo|tests|fuzz|clang|windows|bench|format|arm64|armhf|s390x]
#                                                                   (tests is the default)
#
# Missing packages are installed with apt-get, through sudo when not root; a line says so
# before anything is run. A needed package that is missing and cannot be installed (no root,
# no sudo) stops the job, with the line that installs it. An optional one is only reported,
# with its line, and the job goes on without it.
#
# QV_SKIP_INSTALL=1 installs nothing: what is missing is only reported, with its line, and
# the job goes on (for a machine that has the tools from elsewhere).
set -euo pipefail
purpose=${1:-tests}
skip_install=${QV_SKIP_INSTALL:-0}

# Building the programs and making a distribution: the compiler and CMake, libpng, zlib and
# nettle (SHA-256), zip for the archive, flock and setpriv.
needed=(cmake g++ make libpng-dev zlib1g-dev nettle-dev zip util-linux)
# What each optional package is for.
declare -A optional_use=(
  [console-setup-linux]="the Terminus font, the first choice for text in snapshots; without it, GNU Unifont (psf-unifont) is used where it is installed, else text cells are drawn as solid blocks"
  [minisign]="make_distribution.sh --sign, which signs SHA256SUMS; the tests check the signature with it"
)
optional=("${!optional_use[@]}")
case $purpose in
  demo) ;;
  # GoogleTest, unzip, the benchmark's bc and time, bwbasic and PC-BASIC (to run the BASIC
  # examples), pandoc and groff (the man pages), tmux (the main job's test on a terminal),
  # minisign (the signed sums).
  tests) needed+=(libgtest-dev unzip bc time bwbasic python3-pcbasic pandoc groff-base tmux minisign) ;;
  # tools/fuzz.sh: GoogleTest (the build configures the tests too), Clang, libFuzzer, llvm-cov.
  fuzz) needed+=(libgtest-dev clang-14 libclang-rt-14-dev llvm-14) ;;
  # tools/run_clang_tests.sh, beside what the tests need.
  clang) needed+=(clang-14) ;;
  # tools/run_windows_tests.sh: MinGW-w64, Wine, GoogleTest's sources and stb for the PNGs.
  windows) needed+=(g++-mingw-w64-x86-64-posix wine wine64 googletest libstb-dev) ;;
  # tools/benchmark.sh: Google Benchmark, hyperfine and valgrind (callgrind).
  bench) needed+=(libbenchmark-dev hyperfine valgrind) ;;
  # tools/check_format.sh.
  format) needed+=(clang-format-14) ;;
  # tools/build_release.sh --target linux-arm64 or linux-armhf, and tools/run_cross_tests.sh:
  # Debian's cross compiler, the architecture's own libpng, zlib, nettle and GoogleTest (its
  # multiarch packages, which the amd64 ones are brought to the same version as), its C++
  # runtime for the tests, and qemu to run them.
  arm64 | armhf)
    foreign=$purpose
    triple=$([ "$purpose" = arm64 ] && echo aarch64-linux-gnu || echo arm-linux-gnueabihf)
    needed+=("g++-$triple" qemu-user)
    for p in libpng-dev zlib1g-dev nettle-dev libgtest-dev libstdc++6; do needed+=("$p:$foreign"); done
    ;;
  # tools/run_cross_tests.sh s390x: the cross compiler and qemu; the libraries are unpacked
  # into a sysroot below (s390x packages cannot be installed beside the host's).
  s390x) needed+=(g++-s390x-linux-gnu qemu-user) ;;
  *) echo "usage: tools/install_dependencies.sh [demo|tests|fuzz|clang|windows|bench|format|arm64|armhf|s390x]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "Not a Debian system: make sure the equivalents of these are installed:" \
    "${needed[*]} ${optional[*]}" >&2
  exit 0
fi
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing() { for p; do installed "$p" || echo "$p"; done; }

# The s390x libraries, unpacked into a sysroot: Debian's security archive publishes no s390x
# packages, so the s390x C library cannot match the host's updated one, and multiarch cannot
# install them beside it. Nothing of the system's is touched: apt-get downloads with a list
# of packages of its own, and dpkg -x unpacks. The libraries are linked in statically, and
# the headers are the same on every architecture.
make_s390x_sysroot() {
  local sysroot=${QV_CROSS_SYSROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/quorva/s390x-sysroot}
  local packages=(libpng-dev zlib1g-dev nettle-dev libgtest-dev)
  [ "$(cat "$sysroot/.packages" 2>/dev/null)" = "${packages[*]}" ] && return 0
  command -v dpkg-query >/dev/null || return 0  # not Debian: said above
  if [ "$skip_install" != 0 ]; then
    echo "QV_SKIP_INSTALL is set: not making the s390x sysroot $sysroot" \
      "(tools/install_dependencies.sh s390x without it makes it)." >&2
    return 0
  fi
  echo "Unpacking the s390x packages ${packages[*]} into $sysroot" >&2
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/qv-s390x-XXXXXX")
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
  chmod -R a+rwX "$work"  # apt-get downloads as its own user where it can
  local apt=(apt-get -qq -o APT::Architecture=s390x -o APT::Architectures::=s390x
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
    -o Dir::State::Status=/dev/null -o Debug::NoLocking=1)
  if ! "${apt[@]}" update >/dev/null || ! (cd "$work" && "${apt[@]}" download "${packages[@]}"); then
    rm -rf "$work"
    echo "Could not download the s390x packages ${packages[*]}" >&2
    exit 1
  fi
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$work"/*.deb; do dpkg -x "$deb" "$sysroot"; done
  echo "${packages[*]}" >"$sysroot/.packages"
  rm -rf "$work"
}
[ "$purpose" = s390x ] && trap '[ $? -eq 0 ] && make_s390x_sysroot' EXIT

mapfile -t lacking < <(missing "${needed[@]}" "${optional[@]}")
[ ${#lacking[@]} -eq 0 ] && exit 0

if [ "$skip_install" != 0 ]; then
  echo "QV_SKIP_INSTALL is set: not installing the missing Debian packages ${lacking[*]}." >&2
  echo "  To install them: sudo apt-get install -y ${lacking[*]}" >&2
  echo "  Going on: the build fails where what they hold is not installed in some other way." >&2
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo only where it can ask, or need not.
  if command -v sudo >/dev/null && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
    as_root=(sudo)
  else
    as_root=(none)
  fi
fi
# One apt-get for each kind, so that an optional package that cannot be had keeps no needed
# one from being installed.
apt_install() {
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
    -o DPkg::Lock::Timeout=600 --no-install-recommends "$@" >/dev/null ||
    echo "Could not install all of: $*" >&2
}
if [ "${as_root[*]}" != none ]; then
  how="apt-get"
  [ ${#as_root[@]} -eq 0 ] || how="sudo apt-get (sudo may ask for your password)"
  echo "Installing the missing Debian packages ${lacking[*]} with $how;" \
    "QV_SKIP_INSTALL=1 installs nothing." >&2
  if [ -n "${foreign:-}" ] && ! dpkg --print-foreign-architectures | grep -qx "$foreign"; then
    "${as_root[@]}" dpkg --add-architecture "$foreign"
  fi
  "${as_root[@]}" apt-get update -qq || echo "apt-get update failed" >&2
  mapfile -t lacking_needed < <(missing "${needed[@]}")
  mapfile -t lacking_optional < <(missing "${optional[@]}")
  [ ${#lacking_needed[@]} -eq 0 ] || apt_install "${lacking_needed[@]}"
  [ ${#lacking_optional[@]} -eq 0 ] || apt_install "${lacking_optional[@]}"
fi

mapfile -t still_needed < <(missing "${needed[@]}")
mapfile -t still_optional < <(missing "${optional[@]}")
for p in "${still_optional[@]}"; do
  echo "Optional, not installed, going on without it: $p (${optional_use[$p]}). To install it:" >&2
  echo "  sudo apt-get install -y $p" >&2
done
if [ ${#still_needed[@]} -gt 0 ]; then
  echo "Needed, not installed: ${still_needed[*]}. To install:" >&2
  echo "  sudo apt-get install -y ${still_needed[*]}" >&2
  echo "  Or, where they are installed in some other way, set QV_SKIP_INSTALL=1 to go on." >&2
  exit 1
fi
