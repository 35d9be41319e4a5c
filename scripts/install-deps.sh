#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and non-interactive; needs root
# (or sudo) only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake make git xz-utils
  googletest libgtest-dev
  g++-mips-linux-gnu binutils-mips-linux-gnu
  lzma-dev lzma-alone liblzma-dev
  libunicorn-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
