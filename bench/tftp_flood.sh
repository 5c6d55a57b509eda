#!/usr/bin/env bash
# `kmctl tftp-serve` under a read-request flood from one loopback address (1,450 a second for 8 s, each
# from a new port and never acknowledged) while another client fetches a file once a second: the
# server's peak threads, descriptors and memory, and what it keeps 12 s after the flood (a finished transfer waits 9 s for a repeated last ACK).
#   bench/tftp_flood.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bin="$build/bin"
dir=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$dir"' EXIT
head -c 300000 /dev/urandom >"$dir/upgrader.tgz"
"$bin/kmctl" tftp-serve --address 127.0.0.1 --port 0 --dir "$dir" >/dev/null 2>"$dir/err" &
server=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/.* on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/err")
    [ -n "$port" ] && break
    sleep 0.1
done
"$bin/bench_tftp_flood" --pid "$server" --port "$port" --file upgrader.tgz --flood-from 127.0.0.3 \
    --client-from 127.0.0.1 --rate 1450 --seconds 8 --settle 12
