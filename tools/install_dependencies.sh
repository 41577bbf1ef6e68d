#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine: the compiler and CMake,
# libpng and zlib, GoogleTest, the Terminus console font (for text in snapshots) and
# setpriv (for the tests that need an ordinary user), bwbasic (to run the BASIC example),
# pandoc and groff (the man pages). Does nothing that is already there.
set -euo pipefail

packages=(cmake g++ make pkg-config libpng-dev zlib1g-dev libgtest-dev console-setup-linux util-linux bc time
  bwbasic pandoc groff-base)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install as root: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
