#!/usr/bin/env bash
# How long the README's run command takes, once everything is built, until the wizard's window is on the
# display; then ends the demo and checks that it left nothing behind. Runs on its own virtual display.
#   bash bench/demo_start.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
display=:95
Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X${display#:} ] && break; sleep 0.02; done
for run in $(seq "$runs"); do
    start=$(date +%s.%N)
    DISPLAY=$display setsid bash scripts/demo.sh >/tmp/demo_start.log 2>&1 &
    demo=$!
    until DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q 'Обновление и настройка KMA/KMB'; do
        kill -0 $demo 2>/dev/null || { echo "the demo ended early:"; cat /tmp/demo_start.log; exit 1; }
        sleep 0.02
    done
    end=$(date +%s.%N)
    printf 'run %d: window after %.2f s\n' "$run" "$(echo "$end - $start" | bc)"
    kill -TERM -- -$demo
    wait $demo 2>/dev/null || true
    left=$(ip netns list | grep -c '^kmdemo-' || true)
    [ "$left" -eq 0 ] || { echo "left behind: $left namespaces"; exit 1; }
done
