#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need (as root; skipped when present).
# libclang-rt-14-dev holds clang's fuzzer and sanitizer runtimes, which the fuzz targets link against.
# dpkg-dev (dpkg-shlibdeps) and file let cpack read the packages' dependencies off the programs; x11-utils
# (xdpyinfo, xwininfo) lets the demo wait for its X server and the benchmark find the window; openbox frames
# the window on the demo's own X server; libxcb1-dev lets the wizard see its X connection break;
# libxcb-damage0-dev builds the watcher with which bench/first_window.sh sees the first window's first drawing;
# groff-base lets the tests render the manual pages with every warning on.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libboost-regex-dev
          libcurl4-openssl-dev libxcb1-dev libgtest-dev libgmock-dev fonts-dejavu-core iproute2 iputils-ping xvfb xauth x11-utils
          busybox tftp-hpa atftp tftpd-hpa time clang-14 libfuzzer-14-dev libclang-rt-14-dev ccache dpkg-dev file
          qt6-translations-l10n libxcb-damage0-dev openbox groff-base)
# One query for all: a second run with everything installed costs a few milliseconds and never calls apt-get.
installed=" $({ dpkg-query -W -f='${Package}:${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
    sed -n 's/^\([^:]*\):install ok installed$/\1/p' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
    [[ $installed == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# NetworkManager and the D-Bus daemon for the tests that run a NetworkManager confined to namespaces of their
# own. Installed only where doing so cannot start a NetworkManager on this machine: where no systemd runs (CI,
# a container, a chroot) and with service starts forbidden for the install; where systemd runs they are used
# only when already there (the tests skip otherwise, saying so).
nm_packages=(network-manager dbus)
nm_missing=()
for p in "${nm_packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || nm_missing+=("$p")
done
# NetworkManager processes in this machine's own network namespace, one pid a line.
nm_here() {
    local own pid
    own=$(readlink /proc/self/ns/net)
    for pid in $(pgrep -x NetworkManager || true); do
        [ "$(${SUDO:-} readlink "/proc/$pid/ns/net" 2>/dev/null)" != "$own" ] || echo "$pid"
    done
}
if [ ${#nm_missing[@]} -gt 0 ] && [ ! -d /run/systemd/system ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    before=" $(nm_here | tr '\n' ' ') "
    # A policy that forbids every service start for the length of the install; one already there is put back.
    policy=/usr/sbin/policy-rc.d
    kept=""
    if [ -e "$policy" ]; then
        kept="$policy.autoupdatekmakmb"
        $SUDO mv "$policy" "$kept"
    fi
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    export DEBIAN_FRONTEND=noninteractive
    status=0
    { [ ${#missing[@]} -gt 0 ] || $SUDO apt-get update -q; } &&
        $SUDO apt-get install -y -q --no-install-recommends "${nm_missing[@]}" || status=$?
    $SUDO rm -f "$policy"
    [ -z "$kept" ] || $SUDO mv "$kept" "$policy"
    [ $status -eq 0 ] || exit $status
    # Nothing may have started a NetworkManager in this machine's own network namespace.
    for pid in $(nm_here); do
        if [[ $before != *" $pid "* ]]; then
            echo "deps.sh: the install started a NetworkManager (pid $pid) on this machine; it is stopped" >&2
            $SUDO kill "$pid" || true
            exit 1
        fi
    done
fi
# tftpd-hpa is here for the benchmark, which runs in.tftpd itself on a loopback port: a TFTP service
# that its installation started on port 69 of every address is switched off again.
if [[ " ${missing[*]} " == *" tftpd-hpa "* ]] && command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    ${SUDO:-} systemctl disable --now tftpd-hpa >/dev/null 2>&1 || true
fi
