#!/usr/bin/env bash
# An update with a stranger on the cable (root only). Four network namespaces of the check's own: the PC
# (kmctl update), the terminal (kmsim at its factory address), a stranger, and a switch joining the three
# that floods every frame to every port, as a hub or a switch that lost its table would, so the stranger
# sees the transfer. For the whole update the stranger (bench_tftp_stranger) acknowledges every DATA
# block it sees before the terminal can, asks for every file it sees asked for, and sends read requests,
# ACKs and ERRORs at every port of the update's TFTP range. The update must end "updated" and the
# stranger must get nothing but ERROR "Unknown transfer ID". The host's adapters are never touched.
#
#   scripts/check-stranger.sh [TYPE...]     (default: KMA-RG:rev.B KMA-RG; KM_BIN_DIR: default build/bin)
# Prints PASS or FAIL per type and exits 0 only when every type passed.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${KM_BIN_DIR:-build/bin}" && pwd)
scale=${KM_TIME_SCALE:-0.02}
[ "$(id -u)" -eq 0 ] || { echo "the namespaces need root" >&2; exit 2; }
for b in kmctl kmsim bench_tftp_stranger; do
    [ -x "$bin/$b" ] || { echo "$bin/$b is not built" >&2; exit 2; }
done
[ -d "$bin/firmware" ] || { echo "$bin/firmware is not built" >&2; exit 2; }
types=("$@")
[ ${#types[@]} -gt 0 ] || types=("KMA-RG:rev.B" "KMA-RG")

prefix=kmstr$$
pc=$prefix-pc term=$prefix-term stranger=$prefix-strg switch=$prefix-sw
work=$(mktemp -d)
down() {
    local ns pids
    for ns in $pc $term $stranger $switch; do
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
    done
    for ns in $pc $term $stranger $switch; do ip netns delete "$ns" 2>/dev/null || true; done
    rm -rf "$work" /etc/netns/"$pc"
}
trap down EXIT

# factory address of the type's terminal
factory() {
    case $1 in
    KMA-RG | KMA-RG:rev.B) echo 192.168.0.1 ;;
    *) echo 192.168.1.1 ;;
    esac
}

# The lab: three cables into the switch; every link made straight inside its namespaces.
up() {
    local ns
    for ns in $pc $term $stranger $switch; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
    done
    mkdir -p /etc/netns/"$pc"
    printf 'nameserver 10.200.1.1\n' >/etc/netns/"$pc"/resolv.conf
    ip -n "$switch" link add br0 type bridge ageing_time 0
    ip link add kmlan0 netns "$pc" type veth peer name p-pc netns "$switch"
    ip link add lan1 netns "$term" type veth peer name p-term netns "$switch"
    ip link add lan0 netns "$stranger" type veth peer name p-strg netns "$switch"
    for port in p-pc p-term p-strg; do
        ip -n "$switch" link set "$port" master br0
        ip -n "$switch" link set "$port" up
    done
    ip -n "$switch" link set br0 up
    ip -n "$pc" address add 10.200.1.10/24 dev kmlan0
    ip -n "$pc" link set kmlan0 up
    ip -n "$pc" route add default via 10.200.1.1 dev kmlan0
    ip -n "$term" link set lan1 up
    ip -n "$stranger" link set lan0 up
}

check() {
    local type=$1 address pcaddr net sim_pid stranger_pid status=0 sstatus=0 result=""
    address=$(factory "$type")
    net=${address%.*}
    pcaddr=$net.2
    ip -n "$term" address flush dev lan1
    ip -n "$term" address add "$address/24" dev lan1
    ip -n "$stranger" address flush dev lan0
    ip -n "$stranger" address add "$net.66/24" dev lan0

    ip netns exec "$term" "$bin/kmsim" --type "$type" --address "$address" --port 80 --telnet-port 23 \
        --time-scale "$scale" --journal "$work/journal.jsonl" >"$work/kmsim.log" 2>&1 </dev/null &
    sim_pid=$!
    for _ in $(seq 250); do
        grep -q "listening on" "$work/kmsim.log" 2>/dev/null && break
        sleep 0.02
    done
    grep -q "listening on" "$work/kmsim.log" || { echo "kmsim did not start: $(cat "$work/kmsim.log")" >&2; return 1; }

    ip netns exec "$stranger" "$bin/bench_tftp_stranger" --interface lan0 --server "$pcaddr" \
        --ports 50100-50190/10 --seconds 900 --name upgrader.tgz >"$work/stranger.log" 2>&1 &
    stranger_pid=$!

    mkdir -p "$work/data" "$work/state"
    (cd "$work/data" && env -u KM_HTTP_PORT -u KM_TELNET_PORT -u KM_TIME_SCALE XDG_DATA_HOME="$work/data" \
        KM_STATE_DIR="$work/state" ip netns exec "$pc" "$bin/kmctl" update --adapter kmlan0 --type "$type" \
        --firmware-dir "$bin/firmware" --time-scale "$scale" --yes --json \
        >"$work/update.json" 2>"$work/update.err" </dev/null) || status=$?
    kill -TERM "$stranger_pid" 2>/dev/null || true
    wait "$stranger_pid" || sstatus=$?
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true

    result=$(sed -n 's/.*"Result": *"\([^"]*\)".*/\1/p' "$work/update.json" | head -1)
    local summary seen
    summary=$(grep '^stranger: sent' "$work/stranger.log" || echo "stranger: no summary")
    seen=$(sed -n 's/.*saw \([0-9]*\) DATA blocks.*/\1/p' <<<"$summary")
    echo "== $type"
    echo "kmctl update: exit $status, result ${result:-none}"
    grep -v '^stranger: sent' "$work/stranger.log" | head -20 || true
    echo "$summary"
    local why=()
    [ "$status" -eq 0 ] && [ "$result" = updated ] || why+=("the update did not succeed")
    [ "$sstatus" -eq 0 ] || why+=("the stranger got answers other than \"Unknown transfer ID\"")
    [ "${seen:-0}" -gt 0 ] || why+=("the stranger never saw the transfer, so it tested nothing")
    if [ ${#why[@]} -eq 0 ]; then
        echo "PASS $type: updated with a stranger on the cable"
        return 0
    fi
    echo "FAIL $type: $(IFS=';'; echo "${why[*]}")"
    echo "--- kmctl standard error (last lines):"
    tail -15 "$work/update.err"
    return 1
}

up
failed=0
for type in "${types[@]}"; do
    check "$type" || failed=1
    rm -rf "$work/data" "$work/state"
done
[ $failed -eq 0 ] && echo "PASS: every update finished with a stranger on the cable" || echo "FAIL"
exit $failed
