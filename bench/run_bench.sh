#!/usr/bin/env bash
# The benchmark: what a boot costs on the emulated board, in instructions, against the SDK's
# one-call decoder alone (the floor), for the decoder's compile options; and what the image build
# costs against the SDK's and xz's command-line encoders.
#   run_bench.sh --make MAKE --build DIR --host-build DIR --manifest FILE --out DIR [--smoke]
# MAKE, the build folder and the host build are the Makefile's; the manifest is the target
# build's (build/target/image.env).
# --smoke: one small payload (1,000,000 bytes of the MIPS libraries), the same steps.
# Writes DIR/results.json and prints the table; fails if a boot or a floor run goes wrong, or
# if the loader costs more than 1% over the floor.
set -euo pipefail

me=run_bench
fail() { echo "$me: $*" >&2; exit 1; }
step() { echo "== $*" >&2; }

out= smoke=false make= build= host_build= manifest=
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2-}; shift 2 ;;
    --make) make=${2-}; shift 2 ;;
    --build) build=${2-}; shift 2 ;;
    --host-build) host_build=${2-}; shift 2 ;;
    --manifest) manifest=${2-}; shift 2 ;;
    --smoke) smoke=true; shift ;;
    *) fail "unknown argument: $1" ;;
  esac
done
[ -n "$out" ] || fail "no output folder given"
for option in make build host_build manifest; do
  [ -n "${!option}" ] || fail "no --${option/_/-} given"
done

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=../scripts/key-values.sh
source "$root/scripts/key-values.sh"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The Makefile's paths are relative to the project's root.
cd "$root"
manifest_read "$manifest" CROSS_COMPILE TARGET_CFLAGS LOADER_OBJECTS DECODER_OBJECT LZMA_SDK_SOURCE ||
  fail "the target build's manifest is incomplete"
manifest=$(realpath -- "$manifest")
tools=$host_build/bench

figures=$out/figures.txt
: > "$figures"
figure() { echo "$1 $2" >> "$figures"; }
# Files what a command prints as the figure's value; the command must succeed.
figure_of() {
  local value
  value=$("${@:2}") || fail "failed: ${*:2}"
  figure "$1" "$value"
}
# Runs a measuring program and files each "name value" line it prints under the prefix.
collect() {
  local prefix=$1 lines
  shift
  lines=$("$@") || fail "$(basename "$1") failed"
  while read -r name value; do
    figure "$prefix.$name" "$value"
  done <<< "$lines"
}
# <figure> <round> <command...>: files the command's wall seconds and CPU seconds (user+sys, its
# children's included) as <figure>.rounds.<round>.{wall,cpu}_seconds; its output is discarded.
# Fails with the command.
timed() {
  local name=$1 round=$2 times wall user sys
  shift 2
  times=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" > "$out/last_command.log" 2>&1; } 2>&1 ) ||
    { cat "$out/last_command.log" >&2; fail "failed: $*"; }
  read -r wall user sys <<< "$times"
  figure "$name.rounds.$round.wall_seconds" "$wall"
  figure "$name.rounds.$round.cpu_seconds" "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')"
}
file_size() { stat -c %s -- "$1"; }
# The sum of the .text sections' sizes (one per function) of an object file.
text_bytes() {
  "${CROSS_COMPILE}size" -A "$1" | awk '$1 ~ /^\.text/ { sum += $2 } END { print sum + 0 }'
}

# ---- payloads ---------------------------------------------------------------------------------
payloads=()
declare -A payload_file
add_payload() {
  payloads+=("$1")
  payload_file[$1]=$2
  figure "payload.$1.source" "$3"
  figure_of "payload.$1.bytes" file_size "$2"
}
mkdir -p "$out/payloads"
if $smoke; then
  bash "$root/scripts/make-mips-payload.sh" "$out/payloads/mips-libs-1M.bin" 1000000
  add_payload mips-libs-1M "$out/payloads/mips-libs-1M.bin" \
    "the first 1000000 bytes of the cross toolchain's MIPS libraries"
else
  bash "$root/scripts/make-mips-payload.sh" "$out/payloads/mips-libs-16M.bin" 16000000
  add_payload mips-libs-16M "$out/payloads/mips-libs-16M.bin" \
    "the first 16000000 bytes of the cross toolchain's MIPS libraries"
  step "the Debian kernel (downloaded once)"
  kernel=$(bash "$here/fetch_debian_kernel.sh" "$out/debian") || fail "no Debian kernel"
  add_payload debian-octeon "$kernel" "$(cat "$out/debian/source.txt")"
fi
figure run.mode "$($smoke && echo smoke || echo full)"
figure run.host_cores "$(nproc)"

# ---- the image build against the command-line encoders, in turns ------------------------------
# One timing on a shared machine says little: the three commands take turns (ABC ABC ABC), so
# that a slow spell falls on all of them, and the report gives the median and the spread. The
# figures decide nothing.
rounds=3
figure run.build_rounds "$rounds"
xz_to() { xz --format=lzma --lzma1=preset=9e,lc=1,lp=2,pb=2,dict=8MiB --stdout -- "$1" > "$2"; }
# What make image costs whatever the kernel (configuration checks, link, wrapper): a 1-byte kernel.
printf 'K' > "$out/payloads/one-byte.bin"
for ((round = 1; round <= rounds; round++)); do
  timed run.make_image_one_byte "$round" "$make" --no-print-directory -C "$root" image \
    BUILD="$build" KERNEL="$out/payloads/one-byte.bin" O="$out/one-byte-image"
done
for p in "${payloads[@]}"; do
  step "$p: image build, lzma_alone, xz; $rounds rounds"
  dir=$out/$p
  mkdir -p "$dir"
  input=${payload_file[$p]}
  for ((round = 1; round <= rounds; round++)); do
    timed "payload.$p.build.image" "$round" "$make" --no-print-directory -C "$root" \
      image BUILD="$build" KERNEL="$input" O="$dir/image"
    timed "payload.$p.build.lzma_alone" "$round" \
      lzma_alone e "$input" "$dir/lzma_alone.lzma" -lc1 -lp2 -pb2 -d23
    timed "payload.$p.build.xz" "$round" xz_to "$input" "$dir/xz.lzma"
  done
  "${CROSS_COMPILE}objcopy" -O binary -j .payload "$dir/image/loader.debug.elf" "$dir/stream.lzma"
  figure_of "payload.$p.build.image.stream_bytes" file_size "$dir/stream.lzma"
  figure_of "payload.$p.build.lzma_alone.stream_bytes" file_size "$dir/lzma_alone.lzma"
  figure_of "payload.$p.build.xz.stream_bytes" file_size "$dir/xz.lzma"
done

# ---- the boot, the floor and the decoder's compile options ---------------------------------------
# These count emulated instructions, which no other load can change: they run side by side, each
# with a figures file of its own, merged in a fixed order at the end.
measure_payload() {
  local p=$1 dir=$out/$1
  figures=$dir/figures.txt
  : > "$figures"
  collect "payload.$p.boot" "$tools/bench_boot" "$dir/image/loader.elf" \
    "$dir/image/loader.debug.elf" "${payload_file[$p]}" --split
  bash "$here/build_floor.sh" --manifest "$manifest" --stream "$dir/stream.lzma" \
    --decoder "$DECODER_OBJECT" --out "$dir/floor"
  collect "payload.$p.floor" "$tools/bench_floor" "$dir/floor/floor.bin" "$dir/floor/floor.elf" \
    "${payload_file[$p]}"
}

# Each option set replaces the loader's optimisation level and tuning; the rest of its flags stay.
base_flags=$(printf '%s\n' $TARGET_CFLAGS | grep -v -E '^-O|^-mtune=' | tr '\n' ' ')
variants=(O2 Os O3 O2-mtune-74kc Os-mtune-74kc O2-size-opt)
declare -A variant_flags=(
  [O2]="-O2"
  [Os]="-Os"
  [O3]="-O3"
  [O2-mtune-74kc]="-O2 -mtune=74kc"
  [Os-mtune-74kc]="-Os -mtune=74kc"
  [O2-size-opt]="-O2 -D_LZMA_SIZE_OPT"
)
# The "total" figure among a measuring program's lines; fails if there is none.
total_of() { awk '$1 == "total" { print $2; found = 1 } END { exit !found }' <<< "$1"; }
measure_variant() {
  local v=$1 vdir=$out/options/$1 objects lines p
  mkdir -p "$vdir"
  figures=$vdir/figures.txt
  : > "$figures"
  # shellcheck disable=SC2086
  "${CROSS_COMPILE}gcc" $base_flags ${variant_flags[$v]} -c "$LZMA_SDK_SOURCE" -o "$vdir/LzmaDec.o"
  figure "options.$v.flags" "${variant_flags[$v]}"
  figure_of "options.$v.text_bytes" text_bytes "$vdir/LzmaDec.o"
  # The loader's manifest with this build of the decoder in place of its own.
  objects=$(printf '%s\n' $LOADER_OBJECTS | sed "s#^$DECODER_OBJECT\$#$vdir/LzmaDec.o#" | tr '\n' ' ')
  grep -v -E '^(LOADER_OBJECTS|DECODER_OBJECT)=' "$manifest" > "$vdir/image.env"
  printf '%s\n' "LOADER_OBJECTS=$objects" "DECODER_OBJECT=$vdir/LzmaDec.o" >> "$vdir/image.env"
  for p in "${payloads[@]}"; do
    bash "$here/build_floor.sh" --manifest "$manifest" --stream "$out/$p/stream.lzma" \
      --decoder "$vdir/LzmaDec.o" --out "$vdir/$p/floor"
    lines=$("$tools/bench_floor" "$vdir/$p/floor/floor.bin" "$vdir/$p/floor/floor.elf" \
              "${payload_file[$p]}") || fail "bench_floor failed"
    figure_of "options.$v.$p.floor_total" total_of "$lines"
    bash "$root/image/build_image.sh" --manifest "$vdir/image.env" --tools "$host_build/image" \
      --stream "$out/$p/stream.lzma" --out "$vdir/$p/image" > /dev/null
    lines=$("$tools/bench_boot" "$vdir/$p/image/loader.elf" "$vdir/$p/image/loader.debug.elf" \
              "${payload_file[$p]}") || fail "bench_boot failed"
    figure_of "options.$v.$p.loader_total" total_of "$lines"
  done
}

step "boots, floors and ${#variants[@]} builds of the decoder on the emulated board, side by side"
jobs_started=() parts=()
for p in "${payloads[@]}"; do
  measure_payload "$p" &
  jobs_started+=($!) parts+=("$out/$p/figures.txt")
done
for v in "${variants[@]}"; do
  measure_variant "$v" &
  jobs_started+=($!) parts+=("$out/options/$v/figures.txt")
done
failed=false
for job in "${jobs_started[@]}"; do
  wait "$job" || failed=true
done
$failed && fail "a measurement failed (see above)"
cat "${parts[@]}" >> "$figures"

"$tools/bench_report" "$figures" "$out/results.json"
