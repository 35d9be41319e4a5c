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
  # libclang-rt-dev comes with clang from Debian's llvm-defaults and pulls in the libFuzzer
  # runtime of the default clang's version, so the two move together.
  clang libclang-rt-dev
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
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: not root and no sudo to install them" >&2; exit 1; }
  sudo=(sudo)
fi
# Through env: sudo resets the environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
