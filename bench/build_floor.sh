#!/usr/bin/env bash
# Links the floor program around a stream and a build of the SDK's decoder:
#   build_floor.sh --manifest FILE --stream FILE.lzma --decoder LzmaDec.o --out DIR
# The manifest is the target build's (build/target/image.env): the cross toolchain, the loader's
# flags and the loader's memcpy and memset.
# Writes DIR/floor.elf (with symbols) and DIR/floor.bin (the bytes to place at RUN_ADDRESS).
set -euo pipefail

me=build_floor
fail() { echo "$me: $*" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=../scripts/key-values.sh
source "$root/scripts/key-values.sh"

manifest= stream= decoder= out=
while [ $# -gt 0 ]; do
  case $1 in
    --manifest) manifest=${2-}; shift 2 ;;
    --stream) stream=${2-}; shift 2 ;;
    --decoder) decoder=${2-}; shift 2 ;;
    --out) out=${2-}; shift 2 ;;
    *) fail "unknown argument: $1" ;;
  esac
done
[ -n "$manifest" ] || fail "no manifest given"
[ -f "$stream" ] || fail "no stream file: '$stream'"
[ -f "$decoder" ] || fail "no decoder object: '$decoder'"
[ -n "$out" ] || fail "no output folder given"
manifest_read "$manifest" CROSS_COMPILE TARGET_CXXFLAGS TARGET_ASFLAGS DECODE_CPPFLAGS MEMORY_OBJECT ||
  fail "the target build's manifest is incomplete"

mkdir -p "$out"
work=$(mktemp -d "$out/.floor.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# shellcheck disable=SC2086
(cd "$root" &&
  "${CROSS_COMPILE}gcc" $TARGET_ASFLAGS -c "$here/floor/floor_entry.S" -o "$work/floor_entry.o" &&
  "${CROSS_COMPILE}g++" $TARGET_CXXFLAGS $DECODE_CPPFLAGS \
    -c "$here/floor/floor_main.cpp" -o "$work/floor_main.o" &&
  bash scripts/preprocess-ld.sh "${CROSS_COMPILE}gcc" "$here/floor/floor.ld.S" "$work/floor.ld")
cp -- "$stream" "$work/stream.lzma"
(cd "$work" && "${CROSS_COMPILE}objcopy" -I binary -O elf32-tradbigmips -B mips \
   --rename-section .data=.payload,alloc,load,readonly,data,contents stream.lzma payload.o)
"${CROSS_COMPILE}ld" -EB -nostdlib --gc-sections --orphan-handling=error --no-warn-mismatch \
  -T "$work/floor.ld" -o "$work/floor.elf" \
  "$work/floor_entry.o" "$work/floor_main.o" "$decoder" "$MEMORY_OBJECT" "$work/payload.o"
"${CROSS_COMPILE}objcopy" -O binary -j .text -j .rodata -j .payload "$work/floor.elf" "$work/floor.bin"
mv -f -- "$work/floor.elf" "$work/floor.bin" "$out/"
