#!/usr/bin/env bash
# Runs the README's test command on a pristine Debian 12, as a newcomer would: a minbase chroot made with
# debootstrap, a clone of this checkout's committed HEAD in it, then `bash scripts/test.sh` there (both builds,
# every test, the fuzz smoke). Root only; about 40 CPU-minutes on two cores.
#
#   bash scripts/check-fresh-debian.sh [COMMAND...]
#
# COMMAND (default: bash scripts/test.sh) runs in the clone. KM_CHROOT_DIR (default /var/tmp/km-fresh-debian)
# is the chroot, removed at the end unless KM_CHROOT_KEEP=1; the log goes to KM_CHROOT_DIR.log.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "the chroot needs root" >&2; exit 2; }
# shellcheck source=chroot-debian.sh
. scripts/chroot-debian.sh
dir=${KM_CHROOT_DIR:-/var/tmp/km-fresh-debian}
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(bash scripts/test.sh)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "note: uncommitted changes are not part of the check (the clone takes HEAD)"

trap 'km_chroot_remove "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
km_chroot_make "$dir"
clone=$dir/root/AutoUpdateKmaKmb
git clone -q --no-hardlinks "$PWD" "$clone"
rev=$(git rev-parse --short HEAD)
git -C "$clone" checkout -q --detach "$rev"
echo "== $rev in a fresh Debian 12: ${command[*]}"
start=$(date +%s)
status=0
km_chroot_run "$dir" bash -c 'cd /root/AutoUpdateKmaKmb && "$@"' - "${command[@]}" 2>&1 |
    tee "$dir.log" || status=${PIPESTATUS[0]}
minutes=$(( ($(date +%s) - start) / 60 ))
if [ "$status" -eq 0 ]; then
    echo "== passed on a fresh Debian 12 in $minutes min ($(date -u +%F), $rev: ${command[*]})"
else
    echo "== FAILED with status $status after $minutes min (log: $dir.log)"
fi
exit "$status"
