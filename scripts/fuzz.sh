#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (build-fuzz/) and runs each for a number of runs:
#   scripts/fuzz.sh [RUNS] [TARGET...]      (RUNS default 100000; all targets when none are named)
# The corpus of each target grows in build-fuzz/corpus/TARGET, seeded from tests/fuzz/seeds/TARGET.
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
for t in "${targets[@]}"; do
    corpus="$dir/corpus/$t"
    mkdir -p "$corpus"
    seeds=()
    [ -d "tests/fuzz/seeds/$t" ] && seeds=("tests/fuzz/seeds/$t")
    echo "== $t: $runs runs"
    start=$(date +%s)
    "$dir/bin/$t" -runs="$runs" -max_len=8192 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/crashes/$t-" "$corpus" "${seeds[@]}" 2>"$dir/$t.log" || {
        tail -40 "$dir/$t.log"
        echo "== $t: FAILED (input in $dir/crashes/)"
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$dir/$t.log" | tail -2
    echo "== $t: done in $(( $(date +%s) - start )) s"
done
