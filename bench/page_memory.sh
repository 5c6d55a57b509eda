#!/usr/bin/env bash
# Peak memory of `kmctl identify` against a terminal whose information page is 8 000 000 line breaks
# (kmsim's "blank_lines" fault), next to a plain run for comparison. Goal: under 100 MB.
#   bench/page_memory.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bin="$build/bin"
port=18080
"$bin/kmsim" --type KMB-RG --address 127.0.0.61 --port "$port" --fault devinfo.cmd=blank_lines >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.61/$port) 2>/dev/null && break
    sleep 0.1
done
measure() {
    local label=$1
    shift
    /usr/bin/time -f "%M" -o /tmp/km_page_memory.$$ env KM_HTTP_PORT=$port "$bin/kmctl" identify --type KMB-RG \
        --address 127.0.0.61 "$@" >/dev/null 2>&1 || true
    echo "$label: peak RSS $(( $(cat /tmp/km_page_memory.$$) / 1024 )) MB"
    rm -f /tmp/km_page_memory.$$
}
measure "information page of 8 000 000 line breaks"
kill $sim
wait $sim 2>/dev/null || true
"$bin/kmsim" --type KMB-RG --address 127.0.0.61 --port "$port" >/dev/null 2>&1 &
sim=$!
for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.61/$port) 2>/dev/null && break
    sleep 0.1
done
measure "plain information page"
