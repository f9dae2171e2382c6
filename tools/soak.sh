#!/bin/sh
# Soak test: the stress battle (the default battle with 2,000 more units and 5,000 shots in flight,
# the autopilot flying, the event log written) for an hour of game time under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting a new battle whenever a match ends. Fails on any sanitizer
# report, on any leak at exit, or when the resident set grows beyond a margin over the run.
#
#   tools/soak.sh                   one hour of game time (several hours of real time under ASan)
#   tools/soak.sh 300               five minutes of game time
#   SOAK_MARGIN_MB=64 tools/soak.sh allowed growth of the resident set (default 48 MB)
#   SOAK_FPS=30 tools/soak.sh       frames of 1/30 s instead of 1/60 s (physics still steps at 60 Hz):
#                                   the same hour of game time in about three quarters of the real time
#
# Builds in build/soak (Release with debug information, sanitizers on). The log is build/soak/soak.log;
# the event log build/soak/soak-events.jsonl. ASan's quarantine is bounded (32 MB) so that it cannot pass
# for growth.
set -eu

SECONDS_OF_GAME=${1:-3600}
MARGIN=${SOAK_MARGIN_MB:-48}
EVERY=${SOAK_RSS_EVERY:-60}
FPS=${SOAK_FPS:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/soak"
LOG="$BUILD/soak.log"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRANT_SANITIZE=ON \
    -DQUADRANT_BENCH=ON -DQUADRANT_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target bench_battle -j"$(nproc)" >/dev/null

echo "soak: $SECONDS_OF_GAME s of game time at $FPS frames a second, resident set every $EVERY s, margin $MARGIN MB; log in $LOG"
status=0
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=86:quarantine_size_mb=32:malloc_context_size=12" \
LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:exitcode=87" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$BUILD/bench_battle" --soak="$SECONDS_OF_GAME" --rss-every="$EVERY" --rss-margin="$MARGIN" --fps="$FPS" \
    --events="$BUILD/soak-events.jsonl" >"$LOG" 2>&1 || status=$?

grep '^soak:' "$LOG" || true
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$LOG"; then
    echo "soak: FAILED: a sanitizer reported an error (see $LOG)"
    grep -m 5 -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$LOG"
    exit 1
fi
case $status in
    0) echo "soak: passed: no sanitizer error, no leak, flat memory" ;;
    1) echo "soak: FAILED: the resident set grew beyond $MARGIN MB"; exit 1 ;;
    *) echo "soak: FAILED with status $status (see $LOG)"; exit 1 ;;
esac
