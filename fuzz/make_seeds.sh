#!/usr/bin/env bash
# Builds the seed corpora in <out>/decode and <out>/format.
#   decode: real .lzma streams from xz, of a few small MIPS files and with several properties,
#           their size field set to the file's size; the xz test files as they are.
#   format: the loader's own messages, the formats of fuzz/seeds/formats.txt, runs at the limit.
set -euo pipefail

out=$1
rm -rf "$out/decode" "$out/format"
mkdir -p "$out/decode" "$out/format"

# Little-endian bytes of a number, as printf %b escapes.
le() {
    local value=$1 count=$2 i text=""
    for ((i = 0; i < count; i++)); do
        text+=$(printf '\\x%02x' $(((value >> (8 * i)) & 255)))
    done
    printf '%s' "$text"
}

# <stream> <variant word> <size>: the stream with the fuzzer's prefix in place of its header.
with_prefix() {
    local stream=$1 variant=$2 size=$3
    head -c 1 "$stream"
    printf '%b' "$(le "$variant" 4)$(le "$size" 8)"
    tail -c +14 "$stream"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

n=0
for file in crt1.o crtn.o gcrt1.o libBrokenLocale.a libc_nonshared.a libdl.so.2; do
    path=/usr/mips-linux-gnu/lib/$file
    [ -f "$path" ] || continue
    size=$(stat -L -c %s "$path")
    for properties in lc=3,lp=0,pb=2 lc=1,lp=2,pb=2 lc=0,lp=0,pb=0 lc=0,lp=4,pb=4 lc=4,lp=0,pb=1; do
        xz --format=lzma --lzma1=preset=6,$properties -c "$path" > "$tmp/stream"
        n=$((n + 1))
        with_prefix "$tmp/stream" 0 "$size" > "$out/decode/$n-$file-$properties"
    done
    # The second run with 64 more input bytes and a third of the output.
    n=$((n + 1))
    with_prefix "$tmp/stream" $(((64 << 24) | (size / 3))) "$size" > "$out/decode/$n-$file-variant"
done
# xz's hand-made .lzma files (tests/data/README.md).
cp "$(dirname "$0")"/../tests/data/xz-lzma/*.lzma "$out/decode/"

n=0
seed() {
    n=$((n + 1))
    printf '%b' "$1" > "$out/format/$n"
}
# The loader's messages, as the compiler reads their literals.
while IFS= read -r literal; do
    seed "$literal"
done < <(grep -v "^#" boot/messages.cpp | grep -o '"\([^"\\]\|\\.\)*"' | sed 's/^"//; s/"$//')
while IFS= read -r line; do
    [[ $line == \#* || -z $line ]] && continue
    seed "$line"
done < fuzz/seeds/formats.txt
run256=$(printf 'r%.0s' {1..256})
seed "$run256"
seed "${run256}%d"
seed "${run256}r"
seed "ab%d${run256}r"
