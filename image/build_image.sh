#!/usr/bin/env bash
# Builds the boot image from a kernel image or from a ready .lzma stream:
#   build_image.sh --manifest FILE --tools DIR (--kernel FILE | --stream FILE) --out DIR
# FILE: the target build's manifest (build/target/image.env: the cross toolchain's prefix, the
# link script, the loader's objects); DIR: the folder of the host tools compress, wrap_elf and
# stream_header.
# Writes DIR/loader.elf, loader.bin, loader.debug.elf and loader.map, all or none of them.
set -euo pipefail

me=build_image
fail() { echo "$me: $*" >&2; exit 1; }
warn() { echo "$me: warning: $*" >&2; }
# shellcheck source=../scripts/key-values.sh
source "$(dirname "$0")/../scripts/key-values.sh"

kernel= stream_arg= out= given= manifest= tools=
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || fail "$1 needs a value"
  case $1 in
    --manifest) manifest=$2 ;;
    --tools) tools=$2 ;;
    --kernel) kernel=$2 given+=k ;;
    --stream) stream_arg=$2 given+=s ;;
    --out) out=$2 ;;
    *) fail "unknown argument: $1" ;;
  esac
  shift 2
done
case $given in
  k) mode=kernel input=$kernel ;;
  s) mode=stream input=$stream_arg ;;
  '') fail "give a kernel (KERNEL=<file>) or a stream (STREAM=<file.lzma>)" ;;
  *) fail "both a kernel (KERNEL=$kernel) and a stream (STREAM=$stream_arg) given: give one of them" ;;
esac
if [ -z "$input" ]; then
  [ $mode = kernel ] && fail "KERNEL= names no file: give KERNEL=<kernel image>, or leave KERNEL out for the sample kernel"
  fail "STREAM= names no file: give STREAM=<file.lzma>"
fi
[ -n "$out" ] || fail "no output folder given"
[ -n "$manifest" ] || fail "no manifest of the target build given (--manifest)"
[ -n "$tools" ] || fail "no folder of the host tools given (--tools)"
manifest_read "$manifest" CROSS_COMPILE LINK_SCRIPT LOADER_OBJECTS || fail "no usable manifest: $manifest"

[ -e "$input" ] || fail "$input: no such file"
[ -d "$input" ] && fail "$input: is a directory, not a file"
[ -f "$input" ] || fail "$input: not a regular file"
[ -r "$input" ] || fail "$input: cannot be read"

# Sets header_<key> for what the loader makes of the stream's header (image/stream_header.cpp);
# properties, and low and high, the two halves of the decoded size.
read_header() {
  local facts
  facts=$("$tools/stream_header" "$1") || exit 1
  key_values header_ header_size max_kernel_size properties refused size_low size_high lc lp pb \
    workspace_bytes \
    <<< "$facts"
  properties=${header_properties-} low=${header_size_low-} high=${header_size_high-}
}
# Everything that can be told from the input alone is checked before the output folder is touched.
if [ $mode = kernel ]; then
  if [ "$(od -An -tx1 -N4 -- "$input" | tr -d ' \n')" = 7f454c46 ]; then
    fail "$input: an ELF file (such as vmlinux), not a raw kernel image; make the raw image with" \
      "\`${CROSS_COMPILE}objcopy -O binary $input kernel.bin\` and give KERNEL=kernel.bin"
  fi
else
  size=$(stat -c %s -- "$input")
  read_header "$input"
  [ "$size" -ge "$header_header_size" ] ||
    fail "$input: $size bytes, shorter than the $header_header_size-byte .lzma header"
  size_problem= size_hint=
  if [ $low -eq $(( 0xFFFFFFFF )) ] && [ $high -eq $(( 0xFFFFFFFF )) ]; then
    size_problem="the stream does not record its size (its size field is all ones, as xz --format=lzma and lzma_alone -eos write it)"
    size_hint="build from the kernel with KERNEL=<kernel image>, or write the kernel's size into bytes 5 to 12 of the header"
  elif [ $low -eq 0 ]; then
    size_problem="decoded size 0 in its header: there is no kernel to start"
    size_hint="check that the header's size field holds the kernel's size"
  elif [ $low -gt "$header_max_kernel_size" ]; then
    size_problem="decoded size $low in its header, above the limit of $header_max_kernel_size bytes: the kernel would overwrite the running loader"
  fi
  if [ "$header_refused" = 1 ]; then
    # Refused by the loader before it decodes anything, so the image is safe to boot.
    warn "$input: properties byte $properties: the loader will refuse this stream"
    [ -z "$size_problem" ] || warn "$input: $size_problem"
  else
    [ -z "$size_problem" ] || fail "$input: $size_problem${size_hint:+; $size_hint}"
    if [ $high -ne 0 ]; then
      warn "$input: the size field's high half is not 0: the loader uses only its low half, $low bytes"
    fi
  fi
fi

# A refused build leaves no folder that it created (a finished one is not empty).
work= created_out=
cleanup() {
  [ -z "$work" ] || rm -rf -- "$work"
  [ -z "$created_out" ] || rmdir -- "$out" 2>/dev/null || true
}
trap cleanup EXIT
[ -d "$out" ] || created_out=yes
mkdir -p -- "$out" 2>/dev/null || fail "$out: cannot create the output folder"
[ -w "$out" ] || fail "$out: the output folder cannot be written"
work=$(mktemp -d "$out/.build.XXXXXX" 2>/dev/null) || fail "$out: the output folder cannot be written"

stream=$work/stream.lzma
if [ $mode = kernel ]; then
  "$tools/compress" "$input" "$stream" || exit 1
else
  cp -- "$input" "$stream"
fi

read_header "$stream"
kernel_size=$low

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
"$tools/wrap_elf" "$work/loader.bin" "$work/loader.elf" || exit 1

symbol() { "${CROSS_COMPILE}nm" "$work/loader.debug.elf" | awk -v n="$1" '$3 == n { print "0x" toupper(substr($1, length($1) - 7)) }'; }
payload_start=$(symbol PAYLOAD_START) payload_end=$(symbol PAYLOAD_END)
bss_start=$(symbol BSS_START) stack_top=$(symbol STACK_TOP)
stream_size=$(stat -c %s -- "$stream")
for f in loader.elf loader.bin loader.debug.elf loader.map; do
  mv -f -- "$work/$f" "$out/$f"
done

if [ "$header_refused" = 0 ]; then
  workspace_end=$(printf '0x%08X' $(( stack_top + header_workspace_bytes )))
  properties_text="0x$(printf '%02X' "$properties") (lc $header_lc, lp $header_lp, pb $header_pb)"
else
  workspace_end="(none: refused stream)"
  properties_text="0x$(printf '%02X' "$properties") (refused by the loader)"
fi
image_size=$(stat -c %s -- "$out/loader.bin")
cat <<SUMMARY
input:            $input ($mode)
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
