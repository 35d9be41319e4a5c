#!/usr/bin/env bash
# fetch_debian_kernel.sh DIR: a real Linux kernel image as a payload, from Debian's packages:
# the raw vmlinux of the newest linux-image-*-octeon (mips64el), its loadable bytes taken with
# objcopy -O binary. The malta flavours ship only a self-decompressing vmlinuz; octeon ships the
# plain kernel. Apt runs with lists and cache of its own under DIR, so the machine's apt set-up
# is left as it is. Done once: later calls find DIR/kernel.bin and DIR/source.txt.
# Prints the kernel file's path.
set -euo pipefail

me=fetch_debian_kernel
fail() { echo "$me: $*" >&2; exit 1; }
dir=${1:?usage: fetch_debian_kernel.sh DIR}
: "${CROSS_COMPILE:?}"
flavour=octeon arch=mips64el

if [ -s "$dir/kernel.bin" ] && [ -s "$dir/source.txt" ]; then
  echo "$dir/kernel.bin"
  exit 0
fi
mkdir -p "$dir"
apt_dir=$dir/apt
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
apt_options=(-q -o "Dir::State=$apt_dir/state" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::State::status=/dev/null" -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
  -o "APT::Sandbox::User=root")

apt-get "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1 ||
  fail "apt-get update for $arch failed (see $apt_dir/update.log)"
package=$(apt-cache "${apt_options[@]}" depends "linux-image-$flavour" |
  awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')
[ -n "$package" ] || fail "no kernel package behind linux-image-$flavour for $arch"
version=$(apt-cache "${apt_options[@]}" show "$package:$arch" | awk '$1 == "Version:" { print $2; exit }')

work=$(mktemp -d "$dir/.fetch.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
(cd "$work" && apt-get "${apt_options[@]}" download "$package:$arch" >/dev/null) ||
  fail "apt-get download $package:$arch failed"
deb=$(ls "$work"/*.deb)
vmlinux=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -E '^\./boot/vmlinux-' | head -n 1)
[ -n "$vmlinux" ] || fail "$(basename "$deb") holds no /boot/vmlinux"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" "$vmlinux"
"${CROSS_COMPILE}objcopy" -O binary "$work/$vmlinux" "$work/kernel.bin"
echo "$package $version ($arch): objcopy -O binary of ${vmlinux#.}" > "$work/source.txt"
mv -f -- "$work/kernel.bin" "$dir/kernel.bin"
mv -f -- "$work/source.txt" "$dir/source.txt"
rm -rf -- "$apt_dir"
echo "$dir/kernel.bin"
