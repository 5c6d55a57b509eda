#!/usr/bin/env bash
# Times `kmctl configure` for each configuration writer against kmsim at time scale 1 and prints the
# time beyond the pauses the writer must make (its 500 ms and 2000 ms pauses, and the 91 s reboot wait
# of KMA-RG; configure reports their sum as PausedMs). `kmctl identify` against the same terminal is timed too: what configure takes beyond it
# and beyond the pauses is the writer's own time (start-up, identification and probes are the same in
# both). Goal: under 50 ms beyond the pauses.
#   bench/configure_writers.sh [BUILD_DIR]        (default: build)
#   KM_BENCH_SKIP_KMA=1 leaves out KMA-RG and its 91 s wait.
set -euo pipefail
build=${1:-build}
bin="$(cd "$build/bin" && pwd)"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

cat > choices.txt <<'CHOICES'
LanRole2=1
LanRole3=2
PhoneRole1=1
PhoneRole2=1
PppoeLogin=bench.user
PppoePass=Bench-Pass-1
PhoneNumber1=5551001
PhoneNumber2=5551002
PhonePass1=SipPass1
PhonePass2=SipPass2
SipDomain=sip.example
WifiOn=1
Ssid=BenchNet
WifiSecMode=3
WifiKey=BenchWifiKey1
TorrentPortMin=6881
TorrentPortMax=6889
DcTcpPortMin=1234
DcTcpPortMax=1234
DcUdpPortMin=1235
DcUdpPortMax=1235
CHOICES

# name type firmware extra-kmctl-options
cases=(
    "KmbRg|KMB-RG|2.2.1339|"
    "KmbRg(admin)|KMB-RG|2.2.1339|--admin-account --no-user-account"
    "KmaRg_RevB|KMA-RG:rev.B|3.13.5.0|"
    "KmbRg_2_8|KMB-RG|2.8.4102|"
    "KmbRg_RevB|KMB-RG:rev.B|2.8.4102|"
    "KmbRg_RevC|KMB-RG:rev.C|3.0.5120|"
    "Kmb2|KMB-2|2.2.2858|"
    "Kmb2_2_8|KMB-2|2.8.4102|"
)
[ -n "${KM_BENCH_SKIP_KMA:-}" ] || cases=("KmaRg|KMA-RG|5.0.2|" "${cases[@]}")

printf '%-14s %10s %10s %11s %12s %s\n' writer total_ms pauses_ms identify_ms writer_beyond result
port=18480
for c in "${cases[@]}"; do
    IFS='|' read -r name type firmware extra <<<"$c"
    port=$((port + 1))
    "$bin/kmsim" --type "$type" --firmware "$firmware" --address 127.0.0.1 --port "$port" --time-scale 1 \
        >"sim$port.log" 2>&1 &
    sim=$!
    for _ in $(seq 100); do grep -q listening "sim$port.log" && break; sleep 0.05; done
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    KM_HTTP_PORT=$port "$bin/kmctl" identify --type "$type" --address 127.0.0.1 --json $extra >/dev/null 2>&1 || true
    identified=$(date +%s%N)
    # shellcheck disable=SC2086
    KM_HTTP_PORT=$port KM_TIME_SCALE=1 "$bin/kmctl" configure --type "$type" --address 127.0.0.1 \
        --choices choices.txt --json $extra >"out$port.json" 2>"err$port.txt" && rc=0 || rc=$?
    end=$(date +%s%N)
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    pauses=$(grep -o '"PausedMs":[0-9]*' "out$port.json" | cut -d: -f2)
    pauses=${pauses:-0}
    identify=$(((identified - start) / 1000000))
    total=$(((end - identified) / 1000000))
    printf '%-14s %10d %10d %11d %12d %s\n' "$name" "$total" "$pauses" "$identify" "$((total - pauses - identify))" \
        "$([ "$rc" = 0 ] && echo ok || echo "exit $rc: $(head -c 200 "err$port.txt")")"
done
