#!/usr/bin/env bash
# The bench view against simulated terminals at time scale 1 (real waits): the wall time for three cables
# at once against one cable, each cable presenting the same number of terminals in turn, and the window's
# own processor time over it. The view is driven by bench_view_cables (the technician's clicks), on Qt's
# offscreen platform, inside a PC namespace of this script's own. Root only: the cables are veth pairs in
# network namespaces of this script's own, removed at the end.
#   bash bench/view_cables.sh [TERMINALS_PER_CABLE [CABLES]]      (default 2 terminals, 3 cables)
# Goal: three cables (or CABLES) take at most 1.2 times as long as one.
set -euo pipefail
cd "$(dirname "$0")/.."
per_cable=${1:-2}
many=${2:-3}
bin=${KM_BIN_DIR:-build/bin}
[ "$(id -u)" -eq 0 ] || { echo "the virtual cables need root" >&2; exit 1; }
for p in kmctl kmsim bench_view_cables; do
    [ -x "$bin/$p" ] || { echo "build $p first" >&2; exit 1; }
done
work=$(mktemp -d)
tag=kmw$$
cleanup_run() {
    local ns pids
    for ns in $(ip netns list | awk '{print $1}' | grep -E "^$tag-" || true); do
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -z "$pids" ] || kill $pids 2>/dev/null || true
        sleep 0.2
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
        ip netns delete "$ns" 2>/dev/null || true
    done
    rm -rf /etc/netns/"$tag"-*
}
trap 'cleanup_run; rm -rf "$work"' EXIT
printf 'PppoeLogin=bench\nPppoePass=bench-pass\nWifiOn=1\nSsid=bench\nWifiSecMode=3\nWifiKey=bench-key-123\n' >"$work/choices.ini"

# One run of N cables; prints the RESULT line of bench_view_cables.
run() {
    local cables=$1 i pc=$tag-$1pc record=$work/record-$1.jsonl
    ip netns add "$pc"
    ip -n "$pc" link set lo up
    mkdir -p /etc/netns/"$pc"
    echo 'nameserver 10.9.0.1' >/etc/netns/"$pc"/resolv.conf
    local adapters=()
    for i in $(seq 0 $((cables - 1))); do
        ip netns add "$tag-$1t$i"
        ip -n "$tag-$1t$i" link set lo up
        ip link add "kmw$i" netns "$pc" type veth peer name lan1 netns "$tag-$1t$i"
        ip -n "$tag-$1t$i" address add 192.168.1.1/24 dev lan1
        ip -n "$tag-$1t$i" link set lan1 up
        ip -n "$pc" address add "10.9.$i.10/24" dev "kmw$i"
        ip -n "$pc" link set "kmw$i" up
        ip netns exec "$tag-$1t$i" "$bin/kmsim" --type KMB-RG --address 192.168.1.1 --port 80 --batch "$per_cable" \
            --link lan1 --swap-idle 1 --swap-pause 0.5 --reboot-seconds 2 --set "serial=VIEW${i}0000" \
            >"$work/kmsim-$1-$i.log" 2>&1 &
        adapters+=(--adapter "kmw$i")
    done
    for i in $(seq 0 $((cables - 1))); do
        for _ in $(seq 250); do grep -q listening "$work/kmsim-$1-$i.log" && break; sleep 0.02; done
    done
    KM_STATE_DIR=$work/state XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
        ip netns exec "$pc" "$bin/bench_view_cables" --record "$record" --choices "$work/choices.ini" \
        --terminals "$per_cable" "${adapters[@]}" 2>"$work/view-$1.log" | grep RESULT ||
        { echo "the view's run of $cables cable(s) failed:" >&2; cat "$work/view-$1.log" >&2; return 1; }
    cleanup_run
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs (a loaded machine stretches every figure)"
one=$(run 1) || exit 1
three=$(run "$many") || exit 1
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$one" "$three" "$per_cable" <<'PY'
import sys
_, c1, wall1, cpu1, n1 = sys.argv[1].split()
_, c3, wall3, cpu3, n3 = sys.argv[2].split()
ratio = float(wall3) / float(wall1)
print(f"1 cable: {n1} terminals in {float(wall1):.1f} s, window CPU {float(cpu1):.2f} s "
      f"({float(cpu1) / float(wall1) * 100:.1f} %)")
print(f"{c3} cables: {n3} terminals in {float(wall3):.1f} s, window CPU {float(cpu3):.2f} s "
      f"({float(cpu3) / float(wall3) * 100:.1f} %)")
print(f"{c3} cables / 1 cable: wall time {ratio:.2f} (goal <= 1.2)")
sys.exit(0 if ratio <= 1.2 else 1)
PY
