#!/usr/bin/env bash
# Provisioning throughput against simulated terminals at time scale 1 (real waits): terminals per hour
# through 1 cable and through 4 cables at once, and the time per terminal beyond the waits the program
# must keep (pauses between the writer's steps, reboot waits). Root only: the cables are veth pairs in
# network namespaces of this script's own, removed at the end.
#   bash bench/provision.sh [TERMINALS_PER_CABLE]      (default 3)
# Goals: at most 1 s beyond the waits per terminal; 4 cables take at most 1.2 times as long as 1.
set -euo pipefail
cd "$(dirname "$0")/.."
per_cable=${1:-3}
bin=${KM_BIN_DIR:-build/bin}
[ "$(id -u)" -eq 0 ] || { echo "the virtual cables need root" >&2; exit 1; }
[ -x "$bin/kmctl" ] && [ -x "$bin/kmsim" ] || { echo "build kmctl and kmsim first" >&2; exit 1; }
work=$(mktemp -d)
tag=kmb$$
cleanup() {
    local ns
    for ns in $(ip netns list | awk '{print $1}' | grep -E "^$tag-" || true); do
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
        ip netns delete "$ns" 2>/dev/null || true
    done
    rm -rf /etc/netns/"$tag"-* "$work"
}
trap cleanup EXIT
printf 'PppoeLogin=bench\nPppoePass=bench-pass\nWifiOn=1\nSsid=bench\nWifiSecMode=3\nWifiKey=bench-key-123\n' >"$work/choices.ini"

# One run: N cables with PER_CABLE KMB-RG terminals each; prints "wall_seconds terminals".
run() {
    local cables=$1 i pc=$tag-$1pc record=$work/record-$1.jsonl
    ip netns add "$pc"
    ip -n "$pc" link set lo up
    mkdir -p /etc/netns/"$pc"
    echo 'nameserver 10.8.0.1' >/etc/netns/"$pc"/resolv.conf
    local adapters=()
    for i in $(seq 0 $((cables - 1))); do
        ip netns add "$tag-$1t$i"
        ip -n "$tag-$1t$i" link set lo up
        ip link add "kmb$i" netns "$pc" type veth peer name lan1 netns "$tag-$1t$i"
        ip -n "$tag-$1t$i" address add 192.168.1.1/24 dev lan1
        ip -n "$tag-$1t$i" link set lan1 up
        ip -n "$pc" address add "10.8.$i.10/24" dev "kmb$i"
        ip -n "$pc" link set "kmb$i" up
        ip netns exec "$tag-$1t$i" "$bin/kmsim" --type KMB-RG --address 192.168.1.1 --port 80 --batch "$per_cable" \
            --link lan1 --swap-idle 1 --swap-pause 0.5 --reboot-seconds 2 --set "serial=BENCH${i}0000" \
            >"$work/kmsim-$i.log" 2>&1 &
        adapters+=(--adapter "kmb$i")
    done
    for i in $(seq 0 $((cables - 1))); do
        for _ in $(seq 250); do grep -q listening "$work/kmsim-$i.log" && break; sleep 0.02; done
    done
    local start end
    start=$(date +%s.%N)
    KM_STATE_DIR=$work/state ip netns exec "$pc" "$bin/kmctl" provision --type KMB-RG --choices "$work/choices.ini" \
        "${adapters[@]}" --loop --record "$record" >"$work/kmctl-$cables.log" 2>&1 &
    local kmctl=$!
    local want=$((cables * per_cable))
    # A loop that stops noticing the next terminal would keep this waiting forever: a minute without a
    # new line ends the run.
    local lines=0 seen=0 stuck=$SECONDS
    until [ "$lines" -ge $want ]; do
        kill -0 $kmctl 2>/dev/null || { echo "kmctl ended early:" >&2; cat "$work/kmctl-$cables.log" >&2; return 1; }
        if [ $((SECONDS - stuck)) -gt 60 ]; then
            echo "no new record line for a minute ($lines of $want):" >&2
            kill -INT $kmctl
            wait $kmctl || true
            cat "$work/kmctl-$cables.log" >&2
            return 1
        fi
        sleep 0.1
        lines=$( [ -f "$record" ] && wc -l <"$record" || echo 0)
        [ "$lines" -eq "$seen" ] || { seen=$lines; stuck=$SECONDS; }
    done
    end=$(date +%s.%N)
    kill -INT $kmctl
    wait $kmctl || true
    cleanup_run
    python3 - "$record" "$cables" "$start" "$end" <<'PY'
import json, sys
from datetime import datetime
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
def t(s): return datetime.fromisoformat(s.replace("Z", "+00:00")).timestamp()
per = [t(l["Ended"]) - t(l["Started"]) for l in lines]
beyond = [p - l["WaitedMs"] / 1000 for p, l in zip(per, lines)]
wall = float(sys.argv[4]) - float(sys.argv[3])
bad = [l for l in lines if l["Outcome"] != "provisioned"]
# From the first terminal's start to the last one's end: the run without its one-off set-up (adapters
# into their namespaces, workers started) and its end.
span = max(t(l["Ended"]) for l in lines) - min(t(l["Started"]) for l in lines)
print(f"{sys.argv[2]} cable(s): {len(lines)} terminals in {wall:.1f} s = {len(lines) / wall * 3600:.0f} per hour "
      f"({span:.1f} s from the first start to the last end, {len(lines) / span * 3600:.0f} per hour); "
      f"per terminal {sum(per) / len(per):.2f} s, of it beyond the waits {sum(beyond) / len(beyond):.2f} s "
      f"(max {max(beyond):.2f} s); failed {len(bad)}")
print(f"RESULT {sys.argv[2]} {sum(per) / len(per):.3f} {max(beyond):.3f} {wall:.3f} {len(lines)} {len(bad)} {span:.3f}")
PY
}

cleanup_run() {
    local ns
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

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs (a loaded machine stretches every figure)"
one=$(run 1) || exit 1
echo "$one" | grep -v RESULT
four=$(run 4) || exit 1
echo "$four" | grep -v RESULT
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$(echo "$one" | grep RESULT)" "$(echo "$four" | grep RESULT)" <<'PY'
import sys
_, _, one, beyond1, wall1, n1, bad1, span1 = sys.argv[1].split()
_, _, four, beyond4, wall4, n4, bad4, span4 = sys.argv[2].split()
# Both runs put the same number of terminals on each cable: four cables at once should take about as long.
wall_ratio = float(wall4) / float(wall1)
span_ratio = float(span4) / float(span1)
per_ratio = float(four) / float(one)
worst = max(float(beyond1), float(beyond4))
print(f"4 cables / 1 cable: wall time {wall_ratio:.2f} (goal <= 1.2), first start to last end {span_ratio:.2f}, "
      f"time per terminal {per_ratio:.2f}; "
      f"most beyond the waits: {worst:.2f} s (goal <= 1); failed {int(bad1) + int(bad4)}")
sys.exit(0 if wall_ratio <= 1.2 and worst <= 1.0 and int(bad1) + int(bad4) == 0 else 1)
PY
