#!/usr/bin/env bash
# The demo's virtual cables (root only). Every simulated terminal gets a network namespace of its own
# with kmsim at the type's factory address, joined by a veth pair to the "demo PC" namespace, whose
# only wired adapters are these cables. The host's adapters, routes and resolver file are never touched.
#
#   demo-cables.sh up            remove what an earlier demo left, make the cables, start the simulators
#   demo-cables.sh down          stop the simulators, remove the namespaces, cables and resolver files
#   demo-cables.sh run CMD...    CMD inside the demo PC namespace: on the cables of a demo that runs now (they
#                                stay as they are), else on cables made for it and removed after it (also on
#                                Ctrl-C and SIGTERM)
#   demo-cables.sh list          what is there now (namespaces and resolver files of the prefix)
#
# KM_DEMO_PREFIX (default "kmdemo", at most 8 characters) names everything: the namespaces PREFIX-pc
# and PREFIX-<type>, the cables PREFIX-<type> inside PREFIX-pc, the resolver file /etc/netns/PREFIX-pc/.
# KM_DEMO_BATCH=N makes every cable present N terminals one after another (kmsim --batch).
# KM_DEMO_OWN_CABLES=1 (the demo's own run) refuses to share the cables of a demo that runs.
# The KMA-RG's cable starts in its terminal's subnet (192.168.0.10/24), so that the update road, which
# moves no adapter, reaches a terminal; KM_DEMO_UPDATE_ROAD=0 starts it outside like the others.
# KM_TIME_SCALE scales the simulators' waits; a command run on a running demo's cables takes their scale.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${KM_DEMO_PREFIX:-kmdemo}
[[ $prefix =~ ^[a-z][a-z0-9]{0,7}$ ]] || { echo "KM_DEMO_PREFIX: 1 to 8 lower-case letters or digits" >&2; exit 2; }
pc_ns=$prefix-pc
bin=${KM_BIN_DIR:-build/bin}
journal_dir=${KM_DEMO_JOURNALS:-build/demo}

# type, short name, factory address/prefix, the cable's ordinary starting address on the PC side
update_road=${KM_DEMO_UPDATE_ROAD:-1}
kmarg_start=10.200.1.10/24
[ "$update_road" = 0 ] || kmarg_start=192.168.0.10/24
cables=(
    "KMA-RG        kmarg  192.168.0.1/24 $kmarg_start"
    "KMA-RG:rev.B  kmargb 192.168.0.1/24 10.200.2.10/24"
    "KMB-RG        kmbrg  192.168.1.1/24 10.200.3.10/24"
    "KMB-RG:rev.B  kmbrgb 192.168.1.1/24 10.200.4.10/24"
    "KMB-RG:rev.C  kmbrgc 192.168.1.1/24 10.200.5.10/24"
    "KMB-2         kmb2   192.168.1.1/24 10.200.6.10/24"
)

namespaces() { ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^${prefix}-" || true; }

down() {
    local ns pids
    # The processes first: a namespace that still holds one outlives its name, cables and all.
    for ns in $(namespaces); do
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -z "$pids" ] || kill $pids 2>/dev/null || true
    done
    for _ in $(seq 50); do
        pids=""
        for ns in $(namespaces); do pids+=$(ip netns pids "$ns" 2>/dev/null || true); done
        [ -z "$pids" ] && break
        sleep 0.1
    done
    for ns in $(namespaces); do
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
        ip netns delete "$ns" 2>/dev/null || true
    done
    rm -rf /etc/netns/"$prefix"-*
}

# Makes the namespaces and cables and starts the simulators without waiting for them.
make() {
    [ "$(id -u)" -eq 0 ] || { echo "the virtual cables need root" >&2; exit 1; }
    [ -x "$bin/kmsim" ] || { echo "$bin/kmsim is not built" >&2; exit 1; }
    down
    # The new cables start at their ordinary addresses: the settings a record kept from the old ones (a
    # written configuration, a killed demo) describe cables that are gone, and put back onto these they
    # would be wrong (a wizard would say a cable was left in a terminal's subnet, or take the KMA-RG's cable
    # off the update road).
    local state=${KM_STATE_DIR:-$PWD/build/demo/state} old old_short
    for old in "${cables[@]}"; do
        read -r _ old_short _ _ <<<"$old"
        rm -f "$state/adapter-$prefix-$old_short.json" "$state/kept-$prefix-$old_short.json"
    done
    mkdir -p "$journal_dir"
    # The simulators' time scale, for the commands run beside them later (run, demo-kmctl.sh): a KMA-RG
    # that reboots in 9 s must not be waited for 90 s, nor one that takes 90 s for 9.
    rm -f "$journal_dir/$prefix.time-scale"
    [ -z "${KM_TIME_SCALE:-}" ] || printf '%s\n' "$KM_TIME_SCALE" >"$journal_dir/$prefix.time-scale"
    ip netns add "$pc_ns"
    ip -n "$pc_ns" link set lo up
    # "ip netns exec" shows this file as /etc/resolv.conf inside the demo PC: the wizard's DNS change
    # lands here.
    mkdir -p /etc/netns/"$pc_ns"
    local line type short factory start ns first=1
    sim_pids=()
    for line in "${cables[@]}"; do
        read -r type short factory start <<<"$line"
        ns=$prefix-$short
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        # Both ends are made straight inside their namespaces: the cable never appears on the host.
        ip link add "$ns" netns "$pc_ns" type veth peer name lan1 netns "$ns"
        ip -n "$ns" address add "$factory" dev lan1
        ip -n "$ns" link set lan1 up
        ip -n "$pc_ns" address add "$start" dev "$ns"
        ip -n "$pc_ns" link set "$ns" up
        # The PC's LAN, with its router and name server, is behind the first cable outside its terminal's
        # subnet.
        if [ $first -eq 1 ] && [ "${start%.*}" != "${factory%.*}" ]; then
            ip -n "$pc_ns" route add default via "${start%.*}.1" dev "$ns"
            printf 'nameserver %s\n' "${start%.*}.1" >/etc/netns/"$pc_ns"/resolv.conf
            first=0
        fi
        rm -f "$journal_dir/journal-$short.jsonl"
        batch=()
        [ -z "${KM_DEMO_BATCH:-}" ] || batch=(--batch "$KM_DEMO_BATCH" --link lan1 --set "serial=DEMO${short^^}001")
        ip netns exec "$ns" "$bin/kmsim" --type "$type" --address "${factory%/*}" --port 80 --telnet-port 23 \
            "${batch[@]}" --journal "$journal_dir/journal-$short.jsonl" >"$journal_dir/kmsim-$short.log" 2>&1 </dev/null &
        sim_pids+=($!)
        printf 'Adapter %-14s (%s) leads to a simulated %-12s at %s\n' "$ns" "$start" "$type" "${factory%/*}"
        if [ "${start%.*}" = "${factory%.*}" ]; then
            printf '    already in its terminal'"'"'s subnet: "Обновление ПО терминала" with %s reaches it as it is\n' "$type"
            # A second adapter in the same subnet would take the sibling's traffic.
            local other o_type o_short o_factory o_start
            for other in "${cables[@]}"; do
                read -r o_type o_short o_factory o_start <<<"$other"
                [ "$o_short" != "$short" ] && [ "$o_factory" = "$factory" ] || continue
                printf '    it is in the way of the %s'"'"'s configuration road: for that, start the demo with --no-update-road\n' \
                    "$o_type"
            done
        fi
    done
}

# A demo runs now: its demo PC namespace is there and a simulator runs in every terminal's namespace.
running() {
    local line type short factory start
    ip netns list 2>/dev/null | awk '{print $1}' | grep -qx "$pc_ns" || return 1
    for line in "${cables[@]}"; do
        read -r type short factory start <<<"$line"
        [ -n "$(ip netns pids "$prefix-$short" 2>/dev/null)" ] || return 1
    done
}

# Waits until every simulator listens; false (with its log) when one does not.
ready() {
    local line type short factory start i=0
    for line in "${cables[@]}"; do
        read -r type short factory start <<<"$line"
        for _ in $(seq 250); do
            grep -q "listening on" "$journal_dir/kmsim-$short.log" 2>/dev/null && break
            kill -0 "${sim_pids[$i]}" 2>/dev/null || break
            sleep 0.02
        done
        grep -q "listening on" "$journal_dir/kmsim-$short.log" 2>/dev/null ||
            { echo "kmsim for $type did not start:" >&2; cat "$journal_dir/kmsim-$short.log" >&2; return 1; }
        i=$((i + 1))
    done
}

# Beside a running demo a command waits as its simulators do, unless KM_TIME_SCALE says otherwise.
same_time_scale() {
    [ -z "${KM_TIME_SCALE:-}" ] && [ -s "$journal_dir/$prefix.time-scale" ] || return 0
    KM_TIME_SCALE=$(tr -dc '0-9.' <"$journal_dir/$prefix.time-scale")
    export KM_TIME_SCALE
    echo "Time scale $KM_TIME_SCALE, as the demo's simulated terminals (KM_TIME_SCALE=1 for real waits)" >&2
}

up() {
    make
    ready || { down; exit 1; }
}

case "${1:-}" in
up) up ;;
down) down ;;
list)
    namespaces
    ls -d /etc/netns/"$prefix"-* 2>/dev/null || true
    ;;
run)
    shift
    [ $# -gt 0 ] || { echo "run needs a command" >&2; exit 2; }
    # The demo's restore records and provisioning record stay with the demo, never in the machine's folder.
    export KM_STATE_DIR=${KM_STATE_DIR:-$PWD/build/demo/state}
    mkdir -p "$KM_STATE_DIR"
    if running && [ "${KM_DEMO_OWN_CABLES:-0}" = 1 ]; then
        echo "A demo runs already on the cables of $pc_ns. End it first (or, if it was killed and left them," \
            "bash scripts/demo-cables.sh down), or start this one with another KM_DEMO_PREFIX." >&2
        exit 2
    fi
    if running; then
        # Never pulled from under a running demo's wizard: the command gets the same cables and terminals,
        # which stay when it ends.
        echo "The demo's cables are up ($pc_ns): $1 runs on them; they stay as they are when it ends" >&2
        same_time_scale
        ip netns exec "$pc_ns" "$@" &
        child=$!
        trap 'kill -TERM "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; exit 130' INT
        trap 'kill -TERM "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; exit 143' TERM
        status=0
        wait "$child" || status=$?
        exit $status
    fi
    trap down EXIT
    make
    # In the background, so that a signal reaches the traps at once: the command is asked to end (the
    # wizard puts the cable's settings back), and only then do the cables go. The window comes up while
    # the simulators are still starting: nobody reaches a terminal before page 4.
    ip netns exec "$pc_ns" "$@" &
    child=$!
    stop() { kill -TERM "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; }
    trap 'stop; exit 130' INT
    trap 'stop; exit 143' TERM
    ready || echo "the simulated terminals are not all there" >&2
    status=0
    wait "$child" || status=$?
    exit $status
    ;;
*)
    sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
