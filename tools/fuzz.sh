#!/usr/bin/env bash
# Builds the game's fuzzers (tests/fuzz: clang, libFuzzer, AddressSanitizer and UBSan, in build/fuzz)
# and runs one or all of them for a while.
#
# usage: tools/fuzz.sh [NAME | all] [SECONDS] [LIBFUZZER OPTION]...
#   tools/fuzz.sh                          every harness, 60 s each
#   tools/fuzz.sh replay_fixed 600         one harness for ten minutes
#   tools/fuzz.sh replay_fixed 600 -fork=4 the same on four processes
#   tools/fuzz.sh --list                   the harnesses' names
#
# Each harness starts from its seeds in tests/fuzz/corpus/NAME and keeps the inputs it finds in
# build/fuzz/corpus/NAME, so that the next run carries on from there. An input that crashes, hangs
# or breaks the harness's property is kept in build/fuzz/findings/ and the script exits non-zero;
# `build/fuzz/fuzz_NAME FILE` runs that input again. The whole of each run's output is in
# build/fuzz/logs/NAME.log.
#
# QUADRANT_FUZZ_REPLAY_VALUES=0 has the replay harnesses check only for crashes, hangs and runaway
# memory, not the values of what they accept (tests/fuzz/ReplayChecks.h).
set -euo pipefail
cd "$(dirname "$0")/.."

names=()
for src in tests/fuzz/*Fuzz.cpp; do
    base=$(basename "$src" Fuzz.cpp)
    names+=("$(sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' <<<"$base" | tr '[:upper:]' '[:lower:]')")
done
if [[ ${1:-} == --list ]]; then
    printf '%s\n' "${names[@]}"
    exit 0
fi
which=${1:-all}
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
if [[ $which != all ]] && ! printf '%s\n' "${names[@]}" | grep -qx -- "$which"; then
    echo "quadrant: no fuzzer named '$which' (tools/fuzz.sh --list names them)" >&2
    exit 2
fi
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "quadrant: the run time must be a whole number of seconds, not '$seconds'" >&2
    exit 2
fi
command -v clang++-14 >/dev/null || { echo "quadrant: clang++-14 is not installed (tools/install-deps.sh)" >&2; exit 1; }

build=build/fuzz
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DQUADRANT_FUZZ=ON -DQUADRANT_TESTS=OFF -DQUADRANT_BENCH=OFF >/dev/null \
        || { echo "quadrant: configuring the fuzzers' build failed" >&2; exit 1; }
fi
cmake --build "$build" --target fuzzers >"$build/fuzzers-build.log" 2>&1 \
    || { cat "$build/fuzzers-build.log" >&2; echo "quadrant: building the fuzzers failed" >&2; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:${LSAN_OPTIONS:-}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mkdir -p "$build/findings" "$build/logs"

failed=()
for name in "${names[@]}"; do
    [[ $which == all || $which == "$name" ]] || continue
    mkdir -p "$build/corpus/$name"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/findings/$name-")
    [[ -f tests/fuzz/$name.dict ]] && options+=(-dict="tests/fuzz/$name.dict")
    log=$build/logs/$name.log
    status=0
    "$build/fuzz_$name" "${options[@]}" "$@" "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    runs=$(grep -aoE '^(Done [0-9]+ runs|stat::number_of_executed_units: [0-9]+|#[0-9]+)' "$log" | tail -1 |
        grep -oE '[0-9]+' | head -1 || true)
    if ((status != 0)) || grep -aq 'Test unit written to' "$log"; then
        echo "fuzz_$name: FOUND A FAULT after ${runs:-?} runs; the input is kept, the log is $log:" >&2
        grep -aE 'property failed|ERROR:|SUMMARY:|Test unit written|runtime error' "$log" | head -8 >&2
        failed+=("$name")
    else
        echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, nothing found"
    fi
done
if ((${#failed[@]})); then
    echo "quadrant: the fuzzers found faults in: ${failed[*]}" >&2
    exit 1
fi
