#!/usr/bin/env bash
# run.sh <fuzzer> <seconds> <working corpus> <seed corpus> <findings dir>
# Replays the fuzzer's regression inputs, then fuzzes for <seconds> from the seeds and the
# working corpus (where new inputs are kept). Prints libFuzzer's closing lines; fails on any
# finding, leaving the input in <findings dir>.
set -uo pipefail

fuzzer=$1 seconds=$2 corpus=$3 seeds=$4 findings=$5
name=$(basename "$fuzzer")
log=$findings/$name.log
mkdir -p "$corpus" "$findings"

regressions=(fuzz/regressions/"${name%_fuzzer}"/*)
if [ -e "${regressions[0]}" ]; then
    if ! "$fuzzer" "${regressions[@]}" > "$log" 2>&1; then
        echo "$name: a regression input fails again (log: $log)"
        tail -n 40 "$log"
        exit 1
    fi
    echo "$name: ${#regressions[@]} regression inputs pass"
fi

echo "$name: fuzzing for $seconds s"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$corpus" "$seeds" > "$log" 2>&1
status=$?

grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|^stat::|^Done [0-9]+ runs' "$log" | sed "s/^/  $name: /"
if [ "$status" -ne 0 ]; then
    echo "$name: FINDING (exit status $status), log: $log"
    tail -n 60 "$log"
    ls -1 "$findings"/"$name"-* 2>/dev/null
    exit 1
fi
