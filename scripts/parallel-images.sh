#!/usr/bin/env bash
# Builds two images at once, into different O= folders, on a fresh build folder, TRIALS times
# (default 5); fails unless every build succeeds and both images of a trial are the same. The
# build steps the two share must take turns for this to hold. Each trial builds everything.
#   parallel-images.sh [TRIALS] [FOLDER]        FOLDER: default build/parallel
set -euo pipefail
# Two independent builds, as two users start them, not parts of a calling make's build.
unset MAKEFLAGS MFLAGS MAKELEVEL

trials=${1:-5}
cd "$(dirname "$0")/.."
dir=${2:-build/parallel}
failed=0
for ((trial = 1; trial <= trials; trial++)); do
  out=$dir/trial-$trial
  rm -rf -- "$dir/build" "$out"
  mkdir -p "$out"
  make image BUILD="$dir/build" O="$out/a" JOBS="${JOBS:-3}" > "$out/a.log" 2>&1 & a=$!
  make image BUILD="$dir/build" O="$out/b" JOBS="${JOBS:-3}" > "$out/b.log" 2>&1 & b=$!
  result=ok
  wait $a || result="make O=$out/a failed (see $out/a.log)"
  wait $b || result="make O=$out/b failed (see $out/b.log)"
  if [ "$result" = ok ] && ! cmp -s "$out/a/loader.elf" "$out/b/loader.elf"; then
    result="the two images differ"
  fi
  echo "trial $trial: $result"
  [ "$result" = ok ] || failed=$((failed + 1))
done
echo "$((trials - failed)) of $trials trials: both builds succeeded"
[ $failed -eq 0 ]
