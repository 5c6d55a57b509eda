#!/usr/bin/env bash
# How soon the wizard's first window is painted, next to a plain Qt window of the same size with a menu,
# text, a combo box and icon buttons (bench/first_window/reference_window.cpp). Each run starts the program
# on a virtual X server of this script's own and takes the moment the server sees its first drawing inside
# the window (bench_first_paint, through the DAMAGE extension). Runs alternate, wizard then reference, all
# on one CPU, after one pair that is not counted; the medians and their ratio are printed. Goal: the
# wizard within 1.2 times the reference.
#   bash bench/first_window.sh [PAIRS] [BUILD_DIR]        (default 15 pairs, build)
# KM_BENCH_CPU picks the CPU (default: the last one). The programs must have been built:
#   KM_BUILD_TARGETS="AutoUpdateKmaKmb bench_reference_window bench_first_paint" bash scripts/build.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-15}
build=${2:-build}
bin=$build/bin
for program in AutoUpdateKmaKmb bench_reference_window bench_first_paint; do
    [ -x "$bin/$program" ] || { echo "not built: $bin/$program" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is needed (package xvfb)" >&2; exit 2; }
cpu=${KM_BENCH_CPU:-$(($(nproc) - 1))}

work=$(mktemp -d /tmp/km-first-window.XXXXXX)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
# A display number of our own: the first free one from a start derived from our pid.
display=
for n in $(seq $((100 + $$ % 400)) 599); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb=$!
        for _ in $(seq 100); do
            [ -S "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        if [ -S "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
        xvfb=
    fi
done
[ -n "$display" ] || { echo "no virtual display could be started" >&2; exit 2; }
mkdir -p "$work/state" "$work/runtime"
chmod 700 "$work/runtime"

run() {
    # run PROGRAM: one start, its first paint in ms on standard output.
    env DISPLAY="$display" QT_QPA_PLATFORM=xcb KM_STATE_DIR="$work/state" XDG_RUNTIME_DIR="$work/runtime" \
        taskset -c "$cpu" "$bin/bench_first_paint" --timeout 20 "$bin/$1" 2>>"$work/runs.log"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run AutoUpdateKmaKmb >/dev/null
run bench_reference_window >/dev/null
: >"$work/wizard"
: >"$work/reference"
for i in $(seq "$pairs"); do
    w=$(run AutoUpdateKmaKmb) || { echo "run $i: the wizard painted nothing" >&2; cat "$work/runs.log" >&2; exit 1; }
    r=$(run bench_reference_window) || { echo "run $i: the reference painted nothing" >&2; exit 1; }
    echo "$w" >>"$work/wizard"
    echo "$r" >>"$work/reference"
    printf 'pair %2d: wizard %6.1f ms, reference %6.1f ms\n' "$i" "$w" "$r"
done
wm=$(median <"$work/wizard")
rm=$(median <"$work/reference")
ratio=$(awk -v w="$wm" -v r="$rm" 'BEGIN { printf "%.2f", w / r }')
echo "first paint, median of $pairs on CPU $cpu: wizard $wm ms, reference $rm ms, ratio $ratio (goal: at most 1.20)"
