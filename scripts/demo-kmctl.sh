#!/usr/bin/env bash
# Runs kmctl against the demo's simulated terminals, while scripts/demo.sh runs in another terminal:
#   bash scripts/demo-kmctl.sh adapters
#   bash scripts/demo-kmctl.sh identify --type KMB-RG --adapter kmdemo-kmbrg
# With the virtual cables (the demo as root) kmctl runs inside the demo PC's namespace, where the cables
# named kmdemo-<type> are its wired adapters; with the loopback demo it reaches the simulators at
# 127.0.0.11 to .16 on the port the demo printed (KM_HTTP_PORT, KM_TELNET_PORT).
set -euo pipefail
cd "$(dirname "$0")/.."
kmctl=$PWD/build/bin/kmctl
[ -x "$kmctl" ] || { echo "$kmctl is not built: run scripts/demo.sh first" >&2; exit 2; }
pc_ns=${KM_DEMO_PREFIX:-kmdemo}-pc
mkdir -p build/demo
# The demo's own state folder: the restore records of the wizard's demo and of these runs, the provisioning record.
export KM_STATE_DIR=${KM_STATE_DIR:-$PWD/build/demo/state}
mkdir -p "$KM_STATE_DIR"
if ip netns list 2>/dev/null | grep -q "^$pc_ns\b"; then
    [ "$(id -u)" -eq 0 ] || { echo "the demo's namespace needs root: sudo bash $0 $*" >&2; exit 2; }
    # kmctl waits as the demo's simulated terminals do (a --fast demo's KMA-RG reboots in 9 s, not 90 s).
    scale_file=${KM_DEMO_JOURNALS:-build/demo}/${pc_ns%-pc}.time-scale
    if [ -z "${KM_TIME_SCALE:-}" ] && [ -s "$scale_file" ]; then
        KM_TIME_SCALE=$(tr -dc '0-9.' <"$scale_file")
        export KM_TIME_SCALE
        echo "Time scale $KM_TIME_SCALE, as the demo's simulated terminals (KM_TIME_SCALE=1 for real waits)" >&2
    fi
    exec ip netns exec "$pc_ns" env -C build/demo "$kmctl" "$@"
fi
# The loopback demo: the same per-type addresses the demo gave the wizard.
n=11
for type in KMA-RG KMA-RG:rev.B KMB-RG KMB-RG:rev.B KMB-RG:rev.C KMB-2; do
    var=KM_ADDRESS_$(printf '%s' "$type" | tr '[:lower:]' '[:upper:]' | tr -c 'A-Z0-9' '_')
    export "$var=${!var:-127.0.0.$n}"
    n=$((n + 1))
done
if [ -z "${KM_HTTP_PORT:-}" ]; then
    echo "No virtual cables ($pc_ns is not there): the loopback demo's simulators are used; set KM_HTTP_PORT" \
        "(and KM_TELNET_PORT) to the ports the demo printed if they are not 80 and 23." >&2
fi
cd build/demo && exec "$kmctl" "$@"
