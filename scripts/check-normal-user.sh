#!/usr/bin/env bash
# kmctl as a normal user against a simulated terminal on a virtual cable, with no NetworkManager: the
# demo's cables (scripts/demo-cables.sh) under a prefix of their own, kmctl run as the user "nobody" inside
# the demo PC's namespace. Root only (the namespaces); nothing outside them is touched.
#   bash scripts/check-normal-user.sh
# Checked: moving the cable needs root here, and kmctl says so before trying (naming pkexec and
# NetworkManager), exits 2 (refused before anything was sent) and leaves the cable and the state folder as they were; once the cable is in the
# terminal's subnet, the normal user identifies the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "the virtual cables need root" >&2; exit 2; }
KM_BUILD_TARGETS="kmctl kmsim" bash scripts/build.sh build
export KM_DEMO_PREFIX=kmusr
state=$(mktemp -d)
chmod 777 "$state"
trap 'bash scripts/demo-cables.sh down; rm -rf "$state"' EXIT
bash scripts/demo-cables.sh up >/dev/null
pc=kmusr-pc
cable=kmusr-kmbrg
as_nobody() {
    ip netns exec "$pc" runuser -u nobody -- env -C "$state" HOME="$state" KM_STATE_DIR="$state/records" \
        "$PWD/build/bin/kmctl" "$@"
}
failures=0
verdict() { if [ "$1" = ok ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi; }

before=$(ip -n "$pc" -o -4 address show dev "$cable")
status=0
as_nobody identify --type KMB-RG --adapter "$cable" >"$state/out" 2>"$state/err" || status=$?
after=$(ip -n "$pc" -o -4 address show dev "$cable")
sed 's/^/    /' "$state/err"
[ "$status" -eq 2 ] && grep -q "pkexec" "$state/err" && grep -q "NetworkManager" "$state/err" &&
    grep -q "Недостаточно прав" "$state/err" && ! grep -q "does not answer" "$state/err" && r=ok || r=fail
verdict $r "identify --adapter as a normal user says root is needed, naming pkexec and NetworkManager (exit $status)"
records=$(ls -A "$state/records" 2>/dev/null || true)
[ "$before" = "$after" ] && [ -z "$records" ] && r=ok || r=fail
verdict $r "the cable and the state folder are left as they were"

# Root puts the cable into the terminal's subnet, as an administrator or NetworkManager would.
ip -n "$pc" address add 192.168.1.2/24 dev "$cable"
status=0
as_nobody identify --type KMB-RG --json >"$state/out" 2>"$state/err" || status=$?
sed 's/^/    /' "$state/out"
[ "$status" -eq 0 ] && grep -q '"Name":"[^"]' "$state/out" && r=ok || r=fail
verdict $r "a normal user identifies the terminal across the cable (exit $status)"

[ "$failures" -eq 0 ] && echo "== kmctl as a normal user: passed" || echo "== $failures checks FAILED"
[ "$failures" -eq 0 ]
