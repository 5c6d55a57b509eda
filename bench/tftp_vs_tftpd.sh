#!/usr/bin/env bash
# Serves the same 13.8 MB file with `kmctl tftp-serve` and with tftpd-hpa's in.tftpd (in the
# foreground on a loopback port, not as a system service) to three clients (busybox tftp, tftp-hpa,
# atftp), with both ends pinned by taskset: first both on one CPU, then server and client on two CPUs.
# Each client fetches RUNS pairs (one fetch from each server, the order alternating from pair to pair);
# printed per client: the median seconds of each server and the median of the pairs' ratios
# ours/in.tftpd (goal: at most 0.85 on one CPU, at most 1.0 across CPUs). Then the peak memory (max
# RSS) of kmctl tftp-serve over one transfer (goal: at most 12 MB) and of kmctl update of a simulated
# KMA-RG and KMA-RG:rev.B with the build's full-size packages (goal: at most 25 MB).
#
# bench/tftp_vs_tftpd.sh [BUILD_DIR [RUNS [PARTS]]]   (default: build 7 "speed memory"; needs busybox,
#                                                       tftp, atftp, tftpd-hpa, /usr/bin/time, taskset:
#                                                       bash scripts/deps.sh)
# The figures mean something only on an otherwise idle machine: every block is a wake-up of the other end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
parts=${3:-speed memory}
kmctl=$build/bin/kmctl
kmsim=$build/bin/kmsim
dir=$build/bin/firmware
file=firmwarekmarevb
for tool in busybox tftp atftp /usr/sbin/in.tftpd /usr/bin/time taskset ss awk; do
    command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/deps.sh)" >&2; exit 1; }
done
[ -f "$dir/$file" ] || { echo "missing $dir/$file: build first" >&2; exit 1; }
[ "$(nproc)" -ge 2 ] || { echo "needs two CPUs for the placement across CPUs" >&2; exit 1; }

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

# Waits for a "... on A:P" line in a log and prints P.
listening_port() {
    local log=$1 pattern=$2
    for _ in $(seq 200); do
        if grep -q "$pattern" "$log" 2>/dev/null; then
            grep "$pattern" "$log" | head -1 | sed -n 's/.*:\([0-9][0-9]*\)\(,.*\|)\|\)$/\1/p'
            return
        fi
        sleep 0.05
    done
    echo "did not start: $(cat "$log")" >&2
    exit 1
}

server_cpu=0
"$kmctl" tftp-serve --address 127.0.0.1 --port 0 --dir "$dir" >"$work/ours.out" 2>"$work/ours.err" &
ours_pid=$!
pids+=($ours_pid)
ours_port=$(listening_port "$work/ours.err" ' on 127\.0\.0\.1:')
theirs_port=$(free_port)
/usr/sbin/in.tftpd --foreground --address "127.0.0.1:$theirs_port" --secure --user "$(id -un)" "$dir" &
theirs_pid=$!
pids+=($theirs_pid)
sleep 0.3
# Every thread of both servers on one CPU; in.tftpd's children and kmctl's transfer threads inherit it.
taskset -a -p -c $server_cpu $ours_pid >/dev/null
taskset -a -p -c $server_cpu $theirs_pid >/dev/null

# fetch CLIENT PORT CPU: prints the seconds one fetch of the file took.
fetch_seconds() {
    local client=$1 port=$2 cpu=$3
    rm -f "$work/got"
    local start end
    start=$(date +%s.%N)
    case $client in
    busybox) taskset -c "$cpu" busybox tftp -g -r "$file" -l "$work/got" 127.0.0.1 "$port" 2>"$work/client.err" ;;
    tftp-hpa) taskset -c "$cpu" tftp -m binary 127.0.0.1 "$port" -c get "$file" "$work/got" >"$work/client.err" 2>&1 ;;
    atftp) taskset -c "$cpu" atftp -g -r "$file" -l "$work/got" 127.0.0.1 "$port" >"$work/client.err" 2>&1 ;;
    esac || { echo "$client from port $port failed:" >&2; cat "$work/client.err" >&2; exit 1; }
    end=$(date +%s.%N)
    cmp -s "$work/got" "$dir/$file" || { echo "$client: transfer on port $port differs from the source" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}'
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

size=$(stat -c %s "$dir/$file")
if [[ $parts == *speed* ]]; then
printf 'file: %s (%d bytes), %d paired runs per client, server on CPU %d\n' "$file" "$size" "$runs" $server_cpu
for placement in "one CPU:0" "across CPUs:1"; do
    name=${placement%%:*}
    client_cpu=${placement##*:}
    printf '\n%s (client on CPU %d):\n' "$name" "$client_cpu"
    for client in busybox tftp-hpa atftp; do
        : >"$work/ours.times"
        : >"$work/theirs.times"
        : >"$work/ratios"
        for i in $(seq "$runs"); do
            if [ $((i % 2)) -eq 1 ]; then
                o=$(fetch_seconds $client "$ours_port" "$client_cpu")
                t=$(fetch_seconds $client "$theirs_port" "$client_cpu")
            else
                t=$(fetch_seconds $client "$theirs_port" "$client_cpu")
                o=$(fetch_seconds $client "$ours_port" "$client_cpu")
            fi
            echo "$o" >>"$work/ours.times"
            echo "$t" >>"$work/theirs.times"
            awk -v a="$o" -v b="$t" 'BEGIN {printf "%.4f\n", a / b}' >>"$work/ratios"
        done
        printf '  %-8s  kmctl %.3f s  in.tftpd %.3f s  ratio ours/in.tftpd %.2f  (pairs: %s)\n' "$client" \
            "$(median <"$work/ours.times")" "$(median <"$work/theirs.times")" "$(median <"$work/ratios")" \
            "$(paste -sd' ' "$work/ratios" | xargs printf '%.2f ')"
    done
done

fi

[[ $parts == *memory* ]] || exit 0
# Peak memory: kmctl tftp-serve under /usr/bin/time -v over one transfer of the same file.
/usr/bin/time -v "$kmctl" tftp-serve --address 127.0.0.1 --port 0 --dir "$dir" >"$work/mem.out" 2>"$work/mem.err" &
timepid=$!
pids+=($timepid)
mem_port=$(listening_port "$work/mem.err" ' on 127\.0\.0\.1:')
fetch_seconds busybox "$mem_port" 1 >/dev/null
server=$(pgrep -P "$timepid")
# How the resident pages split after the transfer: the program's own (anonymous) against the shared
# libraries' file pages, which every other process using Qt shares.
rollup=$(awk '/^(Rss|Anonymous|Pss_File):/ {printf "%s %s kB  ", $1, $2}' "/proc/$server/smaps_rollup" 2>/dev/null || true)
kill -TERM "$server"
wait "$timepid" || true
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/mem.err")
printf '\nkmctl tftp-serve peak RSS over one transfer: %d kB (%.1f MB)\n' "$rss" "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
[ -z "$rollup" ] || printf '  after the transfer: %s\n' "$rollup"
# The floor under it: a bare Qt program with one UDP socket and an event loop, on this machine.
if [ -x "$build/bin/bench_qt_floor" ]; then
    /usr/bin/time -f "%M" -o "$work/floor" "$build/bin/bench_qt_floor"
    floor=$(cat "$work/floor")
    printf '  a bare Qt program with one UDP socket: %d kB (%.1f MB)\n' "$floor" "$(awk -v k="$floor" 'BEGIN {print k / 1024}')"
fi

# Peak memory of a whole update of a simulated terminal, 50 times faster than real time, with the
# build's packages (the rev.B image is the 13.8 MB file above).
for type in KMA-RG KMA-RG:rev.B; do
    "$kmsim" --type "$type" --address 127.0.0.5 --port 0 --telnet-port 0 --time-scale 0.02 >"$work/sim.out" 2>&1 &
    sim=$!
    pids+=($sim)
    line=""
    for _ in $(seq 200); do
        line=$(grep -m1 'listening on' "$work/sim.out" || true)
        [ -n "$line" ] && break
        sleep 0.05
    done
    http=$(sed -n 's/.*listening on 127\.0\.0\.5:\([0-9]*\) .*/\1/p' <<<"$line")
    telnet=$(sed -n 's/.*telnet \([0-9]*\).*/\1/p' <<<"$line")
    [ -n "$http" ] && [ -n "$telnet" ] || { echo "kmsim did not start: $(cat "$work/sim.out")" >&2; exit 1; }
    rm -rf "$work/data"
    mkdir -p "$work/data"
    status=0
    (cd "$work/data" && KM_HTTP_PORT=$http KM_TELNET_PORT=$telnet XDG_DATA_HOME=$work/data \
        /usr/bin/time -v "$kmctl" update --type "$type" --address 127.0.0.5 --pc-address 127.0.0.1 \
        --firmware-dir "$dir" --time-scale 0.02 >"$work/update.out" 2>"$work/update.err" </dev/null) || status=$?
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/update.err")
    printf 'kmctl update %-13s exit %d, peak RSS %d kB (%.1f MB)\n' "$type" "$status" "$rss" \
        "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
    # A failed update's figure is not the whole update's: say why it ended.
    if [ "$status" -ne 0 ]; then
        grep -v '^[[:space:]]' "$work/update.err" | grep -v '^Осталось' | tail -8 | sed 's/^/    /'
    fi
done
