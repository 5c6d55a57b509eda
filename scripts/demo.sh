#!/usr/bin/env bash
# Installs what is missing, builds, and starts the wizard against simulated terminals. Without a
# display it runs on a virtual one (Xvfb on the first free display number, with a small window manager),
# which a screenshot tool or VNC can look at. The wizard works in build/demo/ (Log.txt, dumps, journals,
# simulator logs) and keeps its restore records and provisioning record in build/demo/state/.
#
#   bash scripts/demo.sh [--fast] [--no-update-road] [WIZARD SWITCHES...]
#   --fast             every wait of the wizard and the simulated terminals ten times shorter
#                      (KM_TIME_SCALE=0.1): the countdowns tick faster
#   --no-update-road   the KMA-RG's cable starts outside its terminal's subnet like the others
#
# As root the simulated terminals hang on virtual cables (scripts/demo-cables.sh): the wizard runs in
# a "demo PC" network namespace whose only wired adapters are those cables, so pages 3 and 4 really
# move an adapter while the host's own adapters stay untouched. Without root, or with
# KM_DEMO_SIMULATORS=loopback, the simulators listen on 127.0.0.11 to .16 and the wizard is pointed at
# them; KM_DEMO_SIMULATORS=0 leaves them out when a real terminal is cabled.
set -euo pipefail
cd "$(dirname "$0")/.."
wizard_args=()
for a in "$@"; do
    case "$a" in
    --fast) export KM_TIME_SCALE=${KM_TIME_SCALE:-0.1} ;;
    --no-update-road) export KM_DEMO_UPDATE_ROAD=0 ;;
    *) wizard_args+=("$a") ;;
    esac
done
set -- ${wizard_args[@]+"${wizard_args[@]}"}
bash scripts/deps.sh
KM_BUILD_TARGETS="AutoUpdateKmaKmb kmsim kmctl" bash scripts/build.sh build
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
# The wizard works in a folder of its own: Log.txt and the page dumps land there, not in the checkout.
# Its restore records and the provisioning record too: a demo never reads or leaves any in the
# machine's own state folder.
mkdir -p build/demo
export KM_STATE_DIR=${KM_STATE_DIR:-$PWD/build/demo/state}
mkdir -p "$KM_STATE_DIR"
if [ -n "${KM_TIME_SCALE:-}" ]; then
    echo "Time scale $KM_TIME_SCALE (KM_TIME_SCALE): every wait of the wizard and the simulated terminals is" \
        "scaled, the countdowns on pages 6 and 13 tick that much faster"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and writes it down only once it accepts connections, so
    # other X servers on the machine (or one still starting) never make the window miss its display.
    ready=build/demo/xvfb.display
    rm -f "$ready"
    # -noreset: an X server resets when its last client leaves, and the check below is such a client; a
    # wizard connecting during that reset would find no display. setsid: a session of its own, so that
    # Ctrl-C on the demo reaches the wizard (which then puts its cable back) but not its display.
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" 2>build/demo/xvfb.log &
    pids+=($!)
    for _ in $(seq 500); do
        [ -s "$ready" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.02
    done
    number=$(tr -dc '0-9' <"$ready" 2>/dev/null || true)
    if [ -z "$number" ] || ! xdpyinfo -display ":$number" >/dev/null 2>>build/demo/xvfb.log; then
        echo "The virtual display did not start; Xvfb said:" >&2
        cat build/demo/xvfb.log >&2
        exit 1
    fi
    export DISPLAY=:$number
    echo "No display: the wizard runs on the virtual display $DISPLAY"
    # A window manager gives the window its frame and close box (closing it puts the cable back).
    if command -v openbox >/dev/null; then
        setsid openbox --sm-disable >build/demo/openbox.log 2>&1 </dev/null &
        pids+=($!)
    else
        echo "openbox is not installed: the window has no frame (scripts/deps.sh installs it)" >&2
    fi
    echo "To look at it: a picture with \"import -display $DISPLAY -window root demo.png\" (ImageMagick), or live" \
        "with \"x11vnc -display $DISPLAY -localhost\" and a VNC viewer on localhost:5900 (packages imagemagick, x11vnc)"
fi
mode=${KM_DEMO_SIMULATORS:-cables}
if [ "$mode" != "0" ] && [ "$mode" != "loopback" ] && [ "$(id -u)" -ne 0 ]; then
    echo "Not root: the simulated terminals listen on loopback (virtual cables need root)"
    mode=loopback
fi
if [ "$mode" != "0" ] && [ "$mode" != "loopback" ] && [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # Inside a network namespace the X server is reached only through its socket file.
    n=${DISPLAY#*:}; n=${n%%.*}
    if [ "${DISPLAY%%:*}" != "" ] && [ "${DISPLAY%%:*}" != "unix" ] || [ ! -S "/tmp/.X11-unix/X$n" ]; then
        echo "The display $DISPLAY has no socket file in /tmp/.X11-unix, and inside the demo's network namespace" \
            "the window reaches no other. Run without DISPLAY (a virtual display is started), on a local display," \
            "or with KM_DEMO_SIMULATORS=loopback." >&2
        exit 1
    fi
fi
case "$mode" in
0) cd build/demo && exec ../bin/AutoUpdateKmaKmb "$@" ;;
loopback) ;;
*)
    trap - EXIT
    trap 'cleanup; exit 130' INT
    trap 'cleanup; exit 143' TERM
    status=0
    KM_DEMO_OWN_CABLES=1 bash scripts/demo-cables.sh run env -C build/demo "$PWD/build/bin/AutoUpdateKmaKmb" "$@" || status=$?
    cleanup
    exit $status
    ;;
esac
# Loopback: one simulator per type on 127.0.0.11 ... 127.0.0.16, the wizard's per-type addresses pointed
# at them; the wizard moves no adapter into 127.0.0.0/8.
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
        for _ in $(seq 100); do grep -q "listening on" "$log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
        if grep -q "listening on" "$log"; then
            pids+=("$pid"); ports=("$port"); break
        fi
        kill "$pid" 2>/dev/null || true
    done
    grep -q "listening on" "$log" || { echo "kmsim for $type did not start:"; cat "$log"; exit 1; }
    export "$var=$addr"
    echo "Simulated $type at http://$addr:${ports[0]}/ ($var): no adapter to choose, page 4 leads on to page 5"
    n=$((n + 1))
done
export KM_HTTP_PORT=${ports[0]} KM_TELNET_PORT=$tport
(cd build/demo && ../bin/AutoUpdateKmaKmb "$@")
