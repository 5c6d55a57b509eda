#!/usr/bin/env bash
# Installs the Debian packages into a pristine Debian 12 chroot and checks them there, as a normal user
# where a user would run them (root only; a few minutes, most of it apt):
#   bash scripts/check-package.sh [WIZARD.deb [SIM.deb]]     (default: the newest in build/packages/)
# Make the packages first: cmake --build build --target deb
#
# Checked: apt-get install ./PACKAGE.deb pulls everything the programs need; kmctl --version; the wizard
# starts on a virtual display and shows its main window with no error box beside it; man kmctl and man
# AutoUpdateKmaKmb show their pages, man -L ru kmctl the Russian one; desktop-file-validate and appstreamcli
# validate pass; kmctl reaches
# a simulated terminal and identifies it; an update finds no firmware in the installed firmware folder
# and says so before it sends anything (the substitute packages of the simulator package are never
# served by default). KM_CHROOT_DIR (default /var/tmp/km-check-package), KM_CHROOT_KEEP=1 as in
# scripts/chroot-debian.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "the chroot needs root" >&2; exit 2; }
# shellcheck source=chroot-debian.sh
. scripts/chroot-debian.sh
wizard_deb=${1:-$(ls -t build/packages/autoupdatekmakmb_*.deb 2>/dev/null | head -1)}
sim_deb=${2:-$(ls -t build/packages/autoupdatekmakmb-sim_*.deb 2>/dev/null | head -1)}
[ -f "$wizard_deb" ] && [ -f "$sim_deb" ] ||
    { echo "no packages: cmake --build build --target deb (or name them)" >&2; exit 2; }
dir=${KM_CHROOT_DIR:-/var/tmp/km-check-package}

trap 'km_chroot_remove "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
km_chroot_make "$dir"
mkdir -p "$dir/root/debs"
cp "$wizard_deb" "$sim_deb" "$dir/root/debs/"
wizard=/root/debs/$(basename "$wizard_deb")
sim=/root/debs/$(basename "$sim_deb")

failures=0
check() {
    # check NAME COMMAND...: runs COMMAND inside the chroot and reports it.
    local name=$1 out
    shift
    if out=$(km_chroot_run "$dir" "$@" 2>&1); then
        echo "ok   $name"
    else
        echo "FAIL $name:"
        printf '%s\n' "$out" | tail -20 | sed 's/^/       /'
        failures=$((failures + 1))
    fi
}

echo "== $(basename "$wizard_deb") and $(basename "$sim_deb") in a fresh Debian 12"
km_chroot_run "$dir" apt-get update -q >/dev/null
check "apt-get install ./$(basename "$wizard_deb")" apt-get install -y -q "$wizard"
check "apt-get install ./$(basename "$sim_deb")" apt-get install -y -q "$sim"
# Only the checks' own tools; the programs must have run without them.
km_chroot_run "$dir" apt-get install -y -q --no-install-recommends man-db desktop-file-utils appstream xvfb \
    x11-utils >/dev/null
km_chroot_run "$dir" useradd -m kmuser

check "kmctl --version" runuser -u kmuser -- kmctl --version
check "kmctl --help lists the verbs" sh -c 'runuser -u kmuser -- kmctl --help | grep -q "^  identify"'
check "man kmctl" sh -c 'MANWIDTH=80 man kmctl | grep -q "EXIT STATUS"'
check "man -L ru kmctl" sh -c 'LANG=C.UTF-8 MANWIDTH=80 man -L ru kmctl | grep -q "КОД ЗАВЕРШЕНИЯ"'
check "man AutoUpdateKmaKmb" sh -c 'LANG=C.UTF-8 MANWIDTH=80 man AutoUpdateKmaKmb | grep -q "Обновление ПО терминала"'
check "desktop-file-validate" sh -c 'desktop-file-validate /usr/share/applications/*.AutoUpdateKmaKmb.desktop'
check "appstreamcli validate" sh -c 'appstreamcli validate --no-net /usr/share/metainfo/*.AutoUpdateKmaKmb.metainfo.xml'
check "icon in SVG and PNG sizes" sh -c 'test -f /usr/share/icons/hicolor/scalable/apps/autoupdatekmakmb.svg &&
    for s in 16 24 32 48 64 128 256; do test -s /usr/share/icons/hicolor/${s}x$s/apps/autoupdatekmakmb.png || exit 1; done'
check "bash-completion came with the package, which recommends it" sh -c \
    'dpkg-query -W -f="\${Status}" bash-completion | grep -q "install ok installed"'
check "bash completion of the verbs" sh -c 'apt-get install -y -q bash-completion >/dev/null &&
    runuser -u kmuser -- bash -c ". /usr/share/bash-completion/bash_completion; _completion_loader kmctl;
        COMP_WORDS=(kmctl ide); COMP_CWORD=1;
        COMP_LINE=\"kmctl ide\"; COMP_POINT=9; _kmctl kmctl ide kmctl; [ \"\${COMPREPLY[*]}\" = identify ]"'

# The wizard as the desktop user on a virtual display: its window, and no message box beside it.
window_check='
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>/tmp/display 2>/tmp/xvfb.log &
    xvfb=$!
    for _ in $(seq 500); do [ -s /tmp/display ] && break; sleep 0.02; done
    export DISPLAY=:$(cat /tmp/display)
    cd "$HOME"
    AutoUpdateKmaKmb >/tmp/wizard.log 2>&1 &
    wizard=$!
    for _ in $(seq 500); do
        xwininfo -root -tree 2>/dev/null | grep -q "Обновление и настройка KMA/KMB" && break
        sleep 0.02
    done
    sleep 2
    tree=$(xwininfo -root -tree)
    kill $wizard; wait $wizard 2>/dev/null; kill $xvfb
    printf "%s\n" "$tree" | grep "\"Обновление и настройка KMA/KMB\"" | grep -q "[0-9][0-9]*x[0-9]"
    # A message box (a broken catalogue, a missing library) would be a second titled window; Qt'"'"'s own
    # helper windows are named "Qt ..." or are a few pixels wide.
    titled=$(printf "%s\n" "$tree" | grep "^ *0x[0-9a-f]* \"[^\"]\+\"" | grep -v "^ *0x[0-9a-f]* \"Qt " |
        grep -vc ")  [1-3]x[1-3]+" || true)
    [ "$titled" -eq 1 ] || { printf "%s\n" "$tree"; cat /tmp/wizard.log; exit 1; }
    ! grep -qi "error\|could not" /tmp/wizard.log || { cat /tmp/wizard.log; exit 1; }'
check "the wizard shows its window, no error box" runuser -u kmuser -- env HOME=/home/kmuser LANG=C.UTF-8 \
    bash -c "$window_check"

# kmctl against a simulated terminal on loopback, as the desktop user (a high port needs no root).
port=$((20000 + RANDOM % 20000))
sim_check='
    kmsim --type KMA-RG --address 127.0.0.21 --port '"$port"' --telnet-port '$((port + 1))' >/tmp/kmsim.log 2>&1 &
    sim=$!
    for _ in $(seq 250); do grep -q "listening on" /tmp/kmsim.log && break; sleep 0.02; done
    export KM_HTTP_PORT='"$port"' KM_TELNET_PORT='$((port + 1))'
    cd "$HOME" && kmctl identify --type KMA-RG --address 127.0.0.21 --json --log >/tmp/identify.json; status=$?
    kmctl update --type KMA-RG --address 127.0.0.21 --yes --json >/tmp/update.json 2>/dev/null; updated=$?
    kill $sim
    cat /tmp/identify.json /tmp/update.json
    [ $status -eq 0 ] && grep -q "\"Verdict\":\"update needed\"" /tmp/identify.json && [ $updated -ne 0 ] &&
        grep -q "/usr/share/autoupdatekmakmb/firmware/firmware0" /tmp/update.json &&
        test -s "$HOME/.local/state/autoupdatekmakmb/Log.txt" && test ! -e "$HOME/Log.txt"'
check "kmctl identifies a simulated KMA-RG; the update finds no vendor firmware; the log is in the state folder" \
    runuser -u kmuser -- env HOME=/home/kmuser LANG=C.UTF-8 bash -c "$sim_check"
check "the simulator's substitutes are marked as such" \
    sh -c 'grep -q "ЗАМЕНИТЕЛИ" /usr/share/autoupdatekmakmb/substitute-firmware/README.substitute &&
        test ! -e /usr/share/autoupdatekmakmb/firmware/firmware0'

if [ "$failures" -eq 0 ]; then
    echo "== the packages passed on a fresh Debian 12 ($(date -u +%F))"
else
    echo "== $failures checks FAILED"
fi
[ "$failures" -eq 0 ]
