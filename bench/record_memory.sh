#!/usr/bin/env bash
# Peak memory of `kmctl record` (text, --json and --csv) over a record of about 500 MB: lines as the bench
# writes them, one in ten a failure, a few cut lines and one line glued to a fragment among them.
#   bench/record_memory.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
build=${1:-build}
megabytes=${2:-500}
bin="$build/bin"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
record="$dir/record.jsonl"
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
    writes = "";
    for (i = 0; i < 12; i++)
        writes = writes (i ? "," : "") "{\"Area\":\"Internet\",\"Outcome\":\"done\",\"Reason\":\"\",\"Request\":\"/goform/setWan" i "\"}";
    total = 0;
    for (n = 0; total < bytes; n++) {
        failed = n % 10 == 9;
        line = sprintf("{\"Adapter\":\"eth%d\",\"ConfigSaved\":%s,\"Ended\":\"2026-03-01T10:00:%02d.000Z\",\"Error\":\"%s\",\"FwAfter\":\"2.2.%d\",\"FwBefore\":\"2.2.1339\",\"Mac\":\"02:4B:4D:%02X:%02X:%02X\",\"MacFrom\":\"/info.html\",\"Model\":\"KMB-RG 7702W\",\"Outcome\":\"%s\",\"Rows\":{\"Internet\":\"ok\",\"Ports\":\"ok\",\"WiFi\":\"ok\"},\"Serial\":\"VRN%09d\",\"SerialFrom\":\"/info.html\",\"Started\":\"2026-03-01T10:00:%02d.000Z\",\"Steps\":[{\"Outcome\":\"done\",\"Step\":\"identify\"},{\"Outcome\":\"%s\",\"Step\":\"configure\"}],\"Type\":\"KMB-RG\",\"Version\":\"1.0.0.0\",\"WaitedMs\":3000,\"Writes\":[%s]}",
            n % 4, failed ? "false" : "true", n % 60, failed ? "the terminal did not answer" : "", 1339 + n % 3,
            int(n / 65536) % 256, int(n / 256) % 256, n % 256, failed ? "failed" : "provisioned", n, n % 60,
            failed ? "failed" : "done", writes);
        if (n % 100000 == 50000)
            printf "%s", substr(line, 1, 300);  # a fragment the next line is glued to
        else if (n % 100000 == 70000)
            print substr(line, 1, 200);         # a line cut short
        print line;
        total += length(line) + 1;
    }
}' >"$record"
echo "record: $(( $(stat -c %s "$record") / 1000000 )) MB, $(wc -l <"$record") lines"
for mode in "" --json --csv; do
    /usr/bin/time -f "%M %e" -o "$dir/time" "$bin/kmctl" record "$record" $mode >"$dir/out" 2>"$dir/err" || true
    read -r kb seconds <"$dir/time"
    echo "kmctl record ${mode:-(text)}: peak RSS $((kb / 1024)) MB, $seconds s, $(wc -c <"$dir/out") bytes out; $(tail -1 "$dir/err")"
done
