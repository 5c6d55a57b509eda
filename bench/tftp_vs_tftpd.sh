#!/usr/bin/env bash
# Serves the same 13.8 MB file with `kmctl tftp-serve` and with tftpd-hpa's in.tftpd (in the
# foreground on a loopback port, not as a system service) to busybox tftp, five times each,
# alternating, and prints the medians and the ratio ours/tftpd-hpa (goal: 1.0 or less). Then the
# peak memory (max RSS) of kmctl tftp-serve over one such transfer.
#
# bench/tftp_vs_tftpd.sh [BUILD_DIR]     (default: build; needs busybox, tftpd-hpa, /usr/bin/time)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
kmctl=$build/bin/kmctl
dir=$build/bin/firmware
file=firmwarekmarevb
runs=5
for tool in busybox /usr/sbin/in.tftpd /usr/bin/time ss awk; do
    command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/deps.sh)" >&2; exit 1; }
done
[ -f "$dir/$file" ] || { echo "missing $dir/$file: build first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free UDP port on loopback for in.tftpd.
free_port() {
    local p
    for p in $(seq 47000 47999 | shuf); do
        [ -z "$(ss -Hlun "sport = :$p")" ] && { echo "$p"; return; }
    done
    echo "no free UDP port" >&2
    exit 1
}

# Waits for kmctl's "serving ... on A:P" line and prints P.
kmctl_port() {
    local log=$1
    for _ in $(seq 100); do
        if grep -q ' on 127.0.0.1:' "$log" 2>/dev/null; then
            sed -n 's/.* on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -1
            return
        fi
        sleep 0.1
    done
    echo "kmctl tftp-serve did not start: $(cat "$log")" >&2
    exit 1
}

"$kmctl" tftp-serve --address 127.0.0.1 --port 0 --dir "$dir" >"$work/ours.out" 2>"$work/ours.err" &
pids+=($!)
ours_port=$(kmctl_port "$work/ours.err")

theirs_port=$(free_port)
/usr/sbin/in.tftpd --foreground --address "127.0.0.1:$theirs_port" --secure --user "$(id -un)" "$dir" &
pids+=($!)
sleep 0.3

fetch_seconds() {
    local port=$1
    rm -f "$work/got"
    local start end
    start=$(date +%s.%N)
    # busybox draws a progress bar on standard error: kept out of the report unless the fetch fails.
    busybox tftp -g -r "$file" -l "$work/got" 127.0.0.1 "$port" 2>"$work/client.err" || { cat "$work/client.err" >&2; exit 1; }
    end=$(date +%s.%N)
    cmp -s "$work/got" "$dir/$file" || { echo "transfer on port $port differs from the source" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}'
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/ours.times"
: >"$work/theirs.times"
for i in $(seq $runs); do
    fetch_seconds "$ours_port" >>"$work/ours.times"
    fetch_seconds "$theirs_port" >>"$work/theirs.times"
done
ours=$(median <"$work/ours.times")
theirs=$(median <"$work/theirs.times")
size=$(stat -c %s "$dir/$file")
printf 'file: %s (%d bytes), client: busybox tftp, %d runs each\n' "$file" "$size" "$runs"
printf 'kmctl tftp-serve: median %.3f s  (runs: %s)\n' "$ours" "$(paste -sd' ' "$work/ours.times" | xargs printf '%.3f ')"
printf 'tftpd-hpa:        median %.3f s  (runs: %s)\n' "$theirs" "$(paste -sd' ' "$work/theirs.times" | xargs printf '%.3f ')"
awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "ratio ours/tftpd-hpa: %.2f\n", a / b}'

# Peak memory: kmctl tftp-serve under /usr/bin/time -v over one transfer of the same file.
/usr/bin/time -v "$kmctl" tftp-serve --address 127.0.0.1 --port 0 --dir "$dir" >"$work/mem.out" 2>"$work/mem.err" &
timepid=$!
pids+=($timepid)
mem_port=$(kmctl_port "$work/mem.err")
fetch_seconds "$mem_port" >/dev/null
kill -TERM "$(pgrep -P "$timepid")"
wait "$timepid" || true
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/mem.err")
awk -v k="$rss" 'BEGIN {printf "kmctl tftp-serve peak RSS over one transfer: %d kB (%.1f MB)\n", k, k / 1024}'
