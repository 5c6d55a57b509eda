#!/usr/bin/env bash
# Installs what is missing, builds, and starts the wizard. Without a display it runs on a virtual
# one (Xvfb :99), which a screenshot tool or VNC can look at.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
KM_BUILD_TARGETS="AutoUpdateKmaKmb kmsim kmctl" bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    Xvfb :99 -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=:99
    sleep 1
    echo "No display: the wizard runs on the virtual display :99"
fi
# Simulated terminals, one per type on 127.0.0.11 ... 127.0.0.16, with the wizard's per-type addresses
# pointed at them (KM_DEMO_SIMULATORS=0 leaves them out when a real terminal is cabled).
sim_pids=()
cleanup() { for p in "${sim_pids[@]}" ${xvfb_pid:-}; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ "${KM_DEMO_SIMULATORS:-1}" != "0" ]; then
    mkdir -p build/demo
    rm -f build/demo/journal-*.jsonl
    ports=("${KM_HTTP_PORT:-}")
    [ -n "${ports[0]}" ] || { [ "$(id -u)" -eq 0 ] && ports=(80 18080 18081 18082); } || ports=(18080 18081 18082 28080)
    # The consoles of the two updatable types: the telnet port as root, else a high one.
    tport=${KM_TELNET_PORT:-}
    [ -n "$tport" ] || { [ "$(id -u)" -eq 0 ] && tport=23; } || tport=2323
    n=11
    for type in KMA-RG KMA-RG:rev.B KMB-RG KMB-RG:rev.B KMB-RG:rev.C KMB-2; do
        addr=127.0.0.$n
        var=KM_ADDRESS_$(printf '%s' "$type" | tr '[:lower:]' '[:upper:]' | tr -c 'A-Z0-9' '_')
        log=build/demo/kmsim-$n.log
        for port in "${ports[@]}"; do
            build/bin/kmsim --type "$type" --address "$addr" --port "$port" --telnet-port "$tport" --journal "build/demo/journal-$n.jsonl" \
                >"$log" 2>&1 &
            pid=$!
            for _ in $(seq 50); do grep -q "listening on" "$log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            if grep -q "listening on" "$log"; then
                sim_pids+=("$pid"); ports=("$port"); break
            fi
            kill "$pid" 2>/dev/null || true
        done
        grep -q "listening on" "$log" || { echo "kmsim for $type did not start:"; cat "$log"; exit 1; }
        export "$var=$addr"
        echo "Simulated $type at http://$addr:${ports[0]}/ ($var)"
        n=$((n + 1))
    done
    export KM_HTTP_PORT=${ports[0]} KM_TELNET_PORT=$tport
fi
exec_args=("$@")
build/bin/AutoUpdateKmaKmb "${exec_args[@]}"
