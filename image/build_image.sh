#!/usr/bin/env bash
# Builds the boot image from a kernel image or from a ready .lzma stream:
#   build_image.sh (--kernel FILE | --stream FILE) --out DIR
# Needs (from the environment): TOOLS (folder with the host tools compress and wrap_elf),
# LINK_SCRIPT (the preprocessed link script), LOADER_OBJECTS (the loader's target objects),
# CROSS_COMPILE (the cross toolchain's prefix).
# Writes DIR/loader.elf, loader.bin, loader.debug.elf and loader.map, all or none of them.
set -euo pipefail

me=build_image
fail() { echo "$me: $*" >&2; exit 1; }
warn() { echo "$me: warning: $*" >&2; }

mode= input= out=
while [ $# -gt 0 ]; do
  case $1 in
    --kernel) mode=kernel; input=${2-}; shift 2 ;;
    --stream) mode=stream; input=${2-}; shift 2 ;;
    --out) out=${2-}; shift 2 ;;
    *) fail "unknown argument: $1" ;;
  esac
done
[ -n "$mode" ] || fail "give a kernel (KERNEL=<file>) or a stream (STREAM=<file.lzma>)"
[ -n "$out" ] || fail "no output folder given"
: "${TOOLS:?}" "${LINK_SCRIPT:?}" "${LOADER_OBJECTS:?}" "${CROSS_COMPILE:?}"

[ -e "$input" ] || fail "$input: no such file"
[ -d "$input" ] && fail "$input: is a directory, not a file"
[ -f "$input" ] || fail "$input: not a regular file"
[ -r "$input" ] || fail "$input: cannot be read"

mkdir -p -- "$out" 2>/dev/null || fail "$out: cannot create the output folder"
[ -w "$out" ] || fail "$out: the output folder cannot be written"
work=$(mktemp -d "$out/.build.XXXXXX" 2>/dev/null) || fail "$out: the output folder cannot be written"
trap 'rm -rf -- "$work"' EXIT

max_kernel_size=$(( 0x17A0000 ))
stream=$work/stream.lzma
if [ $mode = kernel ]; then
  "$TOOLS/compress" "$input" "$stream" || exit 1
else
  size=$(stat -c %s -- "$input")
  [ "$size" -ge 13 ] || fail "$input: $size bytes, shorter than the 13-byte .lzma header"
  cp -- "$input" "$stream"
fi

# shellcheck disable=SC2207
header=($(od -An -v -tu1 -N13 -- "$stream"))
properties=${header[0]}
kernel_size=$(( header[5] | header[6] << 8 | header[7] << 16 | header[8] << 24 ))
if [ $mode = stream ]; then
  if [ "$properties" -ge 225 ]; then
    warn "$input: properties byte $properties: the loader will refuse this stream"
  fi
  if [ $(( header[5] & header[6] & header[7] & header[8] & header[9] & header[10] & header[11] & header[12] )) -eq 255 ]; then
    warn "$input: the size field is all ones (unknown size); the loader takes its low half, 4294967295 bytes"
  fi
  if [ "$kernel_size" -eq 0 ]; then
    warn "$input: decoded size 0: the loader cannot start such a kernel"
  elif [ "$kernel_size" -gt $max_kernel_size ]; then
    warn "$input: decoded size $kernel_size exceeds the limit of $max_kernel_size bytes: the kernel would overwrite the running loader"
  fi
fi

# The stream becomes one input section of its own, placed by the link script.
(cd "$work" && "${CROSS_COMPILE}objcopy" -I binary -O elf32-tradbigmips -B mips \
   --rename-section .data=.payload,alloc,load,readonly,data,contents stream.lzma payload.o)
# shellcheck disable=SC2086
if ! "${CROSS_COMPILE}ld" -EB -nostdlib --gc-sections --orphan-handling=error --no-warn-mismatch -T "$LINK_SCRIPT" \
     -Map "$work/loader.map" -o "$work/loader.debug.elf" $LOADER_OBJECTS "$work/payload.o" \
     2> "$work/ld.log"; then
  sed "s/^/$me: /" "$work/ld.log" >&2
  fail "link failed"
fi
"${CROSS_COMPILE}objcopy" -O binary -j .text -j .rodata -j .payload "$work/loader.debug.elf" "$work/loader.bin"
"$TOOLS/wrap_elf" "$work/loader.bin" "$work/loader.elf" || exit 1

symbol() { "${CROSS_COMPILE}nm" "$work/loader.debug.elf" | awk -v n="$1" '$3 == n { print "0x" toupper(substr($1, length($1) - 7)) }'; }
payload_start=$(symbol PAYLOAD_START) payload_end=$(symbol PAYLOAD_END)
bss_start=$(symbol BSS_START) stack_top=$(symbol STACK_TOP)
stream_size=$(stat -c %s -- "$stream")
for f in loader.elf loader.bin loader.debug.elf loader.map; do
  mv -f -- "$work/$f" "$out/$f"
done

lc=$(( properties % 9 )) lp=$(( properties / 9 % 5 )) pb=$(( properties / 45 ))
if [ "$properties" -lt 225 ]; then
  cells=$(( 1846 + (768 << (lc + lp)) ))
  workspace_end=$(printf '0x%08X' $(( stack_top + 4 * cells )))
  properties_text="0x$(printf '%02X' "$properties") (lc $lc, lp $lp, pb $pb)"
else
  workspace_end="(none: refused stream)"
  properties_text="0x$(printf '%02X' "$properties") (refused by the loader)"
fi
image_size=$(stat -c %s -- "$out/loader.bin")
cat <<SUMMARY
image:            $out/loader.elf ($image_size bytes of loader image)
kernel:           $kernel_size bytes
stream:           $stream_size bytes
properties:       $properties_text
PAYLOAD_START:    $payload_start
PAYLOAD_END:      $payload_end
BSS_START:        $bss_start
STACK_TOP:        $stack_top
workspace end:    $workspace_end (RAM needed up to here)
SUMMARY
