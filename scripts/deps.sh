#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need (as root; skipped when present).
# libclang-rt-14-dev holds clang's fuzzer and sanitizer runtimes, which the fuzz targets link against.
# dpkg-dev (dpkg-shlibdeps) and file let cpack read the packages' dependencies off the programs; x11-utils
# (xdpyinfo, xwininfo) lets the demo wait for its X server and the benchmark find the window; openbox frames
# the window on the demo's own X server; libxcb1-dev lets the wizard see its X connection break;
# libxcb-damage0-dev builds the watcher with which bench/first_window.sh sees the first window's first drawing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libboost-regex-dev
          libcurl4-openssl-dev libxcb1-dev libgtest-dev libgmock-dev fonts-dejavu-core iproute2 iputils-ping xvfb xauth x11-utils
          busybox tftp-hpa atftp tftpd-hpa time clang-14 libfuzzer-14-dev libclang-rt-14-dev ccache dpkg-dev file
          qt6-translations-l10n libxcb-damage0-dev openbox)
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
# tftpd-hpa is here for the benchmark, which runs in.tftpd itself on a loopback port: a TFTP service
# that its installation started on port 69 of every address is switched off again.
if [[ " ${missing[*]} " == *" tftpd-hpa "* ]] && command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    ${SUDO:-} systemctl disable --now tftpd-hpa >/dev/null 2>&1 || true
fi
