#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (build-fuzz/) and runs each for a number of runs:
#   scripts/fuzz.sh [RUNS] [TARGET...]      (RUNS default 100000; all targets when none are named)
# The corpus of each target grows in build-fuzz/corpus/TARGET, seeded from tests/fuzz/seeds/TARGET.
# Targets run side by side, FUZZ_JOBS at a time (default: one per core), each logging to build-fuzz/TARGET.log.
# A crash leaves its input in build-fuzz/crashes/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100000}
shift || true
dir=build-fuzz
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S tests/fuzz -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for t in "$dir"/bin/fuzz_*; do targets+=("$(basename "$t")"); done
fi
mkdir -p "$dir/crashes"
# Shallow allocation stacks, no fill of fresh blocks and a small quarantine: about twice the runs a second
# and a steady memory size over millions of runs; a crash found this way is re-run with full reports.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2:max_malloc_fill_size=0:quarantine_size_mb=8}
jobs=${FUZZ_JOBS:-$(nproc)}

run_one() {
    local t=$1 corpus="$dir/corpus/$1" seeds=() start
    mkdir -p "$corpus"
    [ -d "tests/fuzz/seeds/$t" ] && seeds=("tests/fuzz/seeds/$t")
    start=$(date +%s)
    if "$dir/bin/$t" -runs="$runs" -max_len=8192 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/crashes/$t-" "$corpus" "${seeds[@]}" 2>"$dir/$t.log"; then
        echo "== $t: $(grep -E '^stat::number_of_executed_units' "$dir/$t.log" | awk '{print $2}') runs," \
            "0 crashes, $(( $(date +%s) - start )) s"
    else
        tail -40 "$dir/$t.log"
        echo "== $t: FAILED (input in $dir/crashes/)"
        return 1
    fi
}

# The targets run side by side, FUZZ_JOBS at a time (default: one per core).
echo "== ${#targets[@]} targets, $runs runs each, $jobs at a time"
failed=0
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_one "$t" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
