# Pristine Debian 12 chroots for the check scripts (sourced, not run; root only).
#
#   km_chroot_make DIR      a fresh minbase Debian 12 in DIR, with /proc, /sys, /dev and /run mounted
#   km_chroot_run DIR CMD   CMD inside it, with a clean environment
#   km_chroot_remove DIR    every mount under DIR undone, DIR removed (KM_CHROOT_KEEP=1 keeps the files)
#
# debootstrap runs once: its result is kept untouched in KM_CHROOT_BASE (default
# /var/tmp/km-debian12-base) and every check starts from a copy of it, so each run sees a system nobody has
# installed anything into. KM_DEBIAN_MIRROR overrides the mirror. The chroot shares the host's network (apt
# needs it); services are never started inside it, so no daemon of a package binds the host's ports.

KM_DEBIAN_MIRROR=${KM_DEBIAN_MIRROR:-http://deb.debian.org/debian}
KM_CHROOT_BASE=${KM_CHROOT_BASE:-/var/tmp/km-debian12-base}

km_chroot_base() {
    [ -f "$KM_CHROOT_BASE/.complete" ] && return 0
    command -v debootstrap >/dev/null || {
        echo "== installing debootstrap"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
    }
    echo "== debootstrap: a minbase Debian 12 in $KM_CHROOT_BASE (once)"
    rm -rf "$KM_CHROOT_BASE"
    debootstrap --variant=minbase bookworm "$KM_CHROOT_BASE" "$KM_DEBIAN_MIRROR" >"$KM_CHROOT_BASE.log" 2>&1 ||
        { tail -20 "$KM_CHROOT_BASE.log" >&2; echo "debootstrap failed (log: $KM_CHROOT_BASE.log)" >&2; return 1; }
    # What a fresh installation has besides the release: its updates and security suites.
    cat >"$KM_CHROOT_BASE/etc/apt/sources.list" <<EOF
deb $KM_DEBIAN_MIRROR bookworm main
deb $KM_DEBIAN_MIRROR bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
    touch "$KM_CHROOT_BASE/.complete"
}

km_chroot_make() {
    local dir=$1
    km_chroot_base || return 1
    rm -rf "$dir"
    cp -a "$KM_CHROOT_BASE" "$dir"
    rm -f "$dir/.complete"
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    # No package starts a service here: it would run in the host's network namespace.
    printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
    chmod 755 "$dir/usr/sbin/policy-rc.d"
    # The chroot's root a mount point of its own, private: `ip netns exec` remounts "/" in its namespace,
    # which fails on a plain folder, and nothing mounted below it may reach the host's mounts.
    mount --bind "$dir" "$dir"
    mount --make-private "$dir"
    mount -t proc proc "$dir/proc"
    mount -t sysfs sysfs "$dir/sys"
    mount --rbind /dev "$dir/dev"
    # Unmounting the chroot's copies must never reach the host's /dev/pts or /dev/shm.
    mount --make-rslave "$dir/dev"
    mount -t tmpfs tmpfs "$dir/run"
    mount -t tmpfs tmpfs "$dir/tmp"
    chmod 1777 "$dir/tmp"
}

km_chroot_run() {
    local dir=$1
    shift
    chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive "$@"
}

# The mounts below DIR, deepest first, read from the kernel's table rather than remembered: a test inside
# may have added its own (ip netns mounts under /run/netns).
km_chroot_mounts() {
    local dir
    dir=$(readlink -f "$1")
    awk -v d="$dir" '$5 == d || index($5, d "/") == 1 {print $5}' /proc/self/mountinfo | sort -r
}

km_chroot_remove() {
    local dir=$1 m left
    [ -d "$dir" ] || return 0
    # Processes a check left running inside (a wizard, Xvfb) hold its mounts.
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$(readlink -f "$dir")" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    for m in $(km_chroot_mounts "$dir"); do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
    left=$(km_chroot_mounts "$dir")
    if [ -n "$left" ]; then
        echo "still mounted, $dir left in place: $left" >&2
        return 1
    fi
    [ "${KM_CHROOT_KEEP:-0}" = 1 ] && { echo "== kept $dir"; return 0; }
    rm -rf --one-file-system "$dir"
}
