#!/usr/bin/env bash
# Installs what is missing, builds, and starts the wizard. Without a display it runs on a virtual
# one (Xvfb :99), which a screenshot tool or VNC can look at.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    Xvfb :99 -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=:99
    sleep 1
    echo "No display: the wizard runs on the virtual display :99"
fi
exec_args=("$@")
build/bin/AutoUpdateKmaKmb "${exec_args[@]}"
