#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer (preset
# "fuzz") and runs each from its seeds for a bounded time. Fails on a crash, a hang (an input that
# takes longer than -timeout), a leak, a sanitizer report or seeds that differ from the seed
# generator's output. Crash inputs are kept in build-fuzz/artifacts/.
#
#   fuzz/run.sh                      every target, KESTRION_FUZZ_SECONDS (default 75) each
#   fuzz/run.sh lap_file import_replay
#   build-fuzz/fuzz/fuzz_lap_file build-fuzz/artifacts/lap_file-crash-...   replays one input
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KESTRION_FUZZ_SECONDS:-75}
jobs=${KESTRION_FUZZ_JOBS:-$(nproc)}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(replay_walk import_replay lap_file track_table directory_file scale_label)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The committed seeds are exactly what our writers make.
rm -rf build-fuzz/seeds
build-fuzz/fuzz/kestrion-fuzz-seeds build-fuzz/seeds
if ! diff -r fuzz/corpus build-fuzz/seeds; then
    echo "fuzz/corpus differs from the output of kestrion-fuzz-seeds; regenerate it:" >&2
    echo "  rm -rf fuzz/corpus && build-fuzz/fuzz/kestrion-fuzz-seeds fuzz/corpus" >&2
    exit 1
fi

symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p build-fuzz/artifacts build-fuzz/logs
# The targets write their inputs to files; in memory that costs little beside the work itself.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# One target: its growing corpus in build-fuzz/corpus, the committed seeds read alongside.
run_target() {
    local target=$1
    local corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    local status=0
    "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" "$corpus" "fuzz/corpus/$target" \
        >"build-fuzz/logs/$target.log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$target.log")
    if [ "$status" -eq 0 ]; then
        printf '%-16s %10s executions in %ss, no finding\n' "$target" "${runs:-?}" "$seconds"
    else
        printf '%-16s FAILED (exit %s) after %s executions; the end of its log:\n' "$target" "$status" "${runs:-?}"
        tail -n 60 "build-fuzz/logs/$target.log"
    fi
    return "$status"
}
export -f run_target
export seconds

echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
if printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'; then
    echo "Fuzzing found nothing."
else
    echo "Fuzzing found a fault; the inputs are in build-fuzz/artifacts/." >&2
    exit 1
fi
