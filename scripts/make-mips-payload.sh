#!/usr/bin/env bash
# make-mips-payload.sh OUT [SIZE]
# A realistic kernel-sized payload: the first SIZE bytes (default 16,000,000) of the cross
# toolchain's big-endian MIPS libraries, concatenated in a fixed order.
set -euo pipefail
out=$1 size=${2:-16000000}
files=$(find /usr/mips-linux-gnu/lib /usr/lib/gcc-cross/mips-linux-gnu -type f \
          \( -name '*.so*' -o -name '*.a' -o -name '*.o' \) 2>/dev/null | LC_ALL=C sort)
[ -n "$files" ] || { echo "make-mips-payload: no MIPS libraries found" >&2; exit 1; }
tmp=$(mktemp "$out.XXXXXX")
# shellcheck disable=SC2086
{ cat $files || true; } | head -c "$size" > "$tmp"
have=$(stat -c %s "$tmp")
[ "$have" -eq "$size" ] || { rm -f "$tmp"; echo "make-mips-payload: only $have bytes of libraries" >&2; exit 1; }
# A raw kernel image never starts like an ELF file, and the image build refuses one that does:
# the first library's ELF magic number is cleared.
printf '\0\0\0\0' | dd of="$tmp" conv=notrunc status=none
chmod 644 "$tmp"
mv "$tmp" "$out"
