#!/usr/bin/env bash
# Starts the README's demo command RUNS times in a row, each with no display so that the demo starts its
# own virtual one, and measures how long it takes until the wizard's window is on that display; then ends
# the demo and checks that it left nothing behind (namespaces, X servers). Fails unless every start shows
# the window.
#   bash bench/demo_start.sh [RUNS]          (default 3; the demo must have been built once)
# KM_DEMO_SIMULATORS is passed on (loopback, 0 or the cables as root).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
log=build/demo/demo_start.log
mkdir -p build/demo
shown=0
demo=
stop_demo() {
    [ -n "$demo" ] || return 0
    kill -TERM -- -"$demo" 2>/dev/null || true
    wait "$demo" 2>/dev/null || true
    demo=
}
trap stop_demo EXIT
for run in $(seq "$runs"); do
    start=$(date +%s.%N)
    env -u DISPLAY -u WAYLAND_DISPLAY setsid bash scripts/demo.sh >"$log" 2>&1 &
    demo=$!
    display=
    result="the demo ended early"
    for _ in $(seq 1500); do
        if ! kill -0 "$demo" 2>/dev/null; then break; fi
        [ -n "$display" ] || display=$(sed -n 's/^No display: the wizard runs on the virtual display \(:[0-9]*\)$/\1/p' "$log")
        if [ -n "$display" ] &&
            DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q 'Обновление и настройка KMA/KMB'; then
            result=shown
            break
        fi
        result="no window after 30 s"
        sleep 0.02
    done
    end=$(date +%s.%N)
    if [ "$result" = shown ]; then
        shown=$((shown + 1))
        printf 'run %d: window on %s after %.2f s\n' "$run" "$display" "$(echo "$end - $start" | bc)"
    else
        printf 'run %d: %s:\n' "$run" "$result"
        sed 's/^/    /' "$log"; cp "$log" "build/demo/demo_start.failed-$run.log"
    fi
    stop_demo
    left=$(ip netns list 2>/dev/null | grep -c '^kmdemo-' || true)
    [ "$left" -eq 0 ] || { echo "left behind: $left namespaces"; exit 1; }
    if [ -n "$display" ] && [ -S "/tmp/.X11-unix/X${display#:}" ]; then
        for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X${display#:}" ] || break; sleep 0.02; done
        [ ! -S "/tmp/.X11-unix/X${display#:}" ] || { echo "left behind: the X server of $display"; exit 1; }
    fi
done
echo "$shown of $runs starts showed the window"
[ "$shown" -eq "$runs" ]
