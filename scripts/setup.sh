#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use. Safe to run again.
set -euo pipefail
want=(cmake ninja-build g++ googletest libgtest-dev python3 ccache
      g++-mingw-w64-x86-64-posix wine64 wine cc65 binutils-m68k-linux-gnu)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
