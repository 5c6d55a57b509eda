#!/bin/sh
# Runs a NetworkManager and the system bus it needs inside the network namespace this is started in, in a
# mount namespace of its own (started by unshare). The bus and the daemon are killed when this script
# ends, however it ends (parent-death signal); it is killed in turn when the test that started it ends.
# No PID namespace: NetworkManager asks the bus for the UID and process of each caller, and a caller
# outside a PID namespace has no process id inside it. STATE holds the folders mounted over the machine's own: run/, lib/,
# etc/ (NetworkManager's configuration), resolv.conf and system-bus.conf. Nothing of the machine's own
# is written: every path the daemon or the bus writes to is one of the mounts.
set -eu
state=$1
mount --bind "$state/run" /run
mount --bind "$state/lib" /var/lib/NetworkManager
mount --bind "$state/etc" /etc/NetworkManager
mount --bind "$state/resolv.conf" /etc/resolv.conf
# Read-only /sys tells NetworkManager there is no udev to wait for; it then manages the veth at once.
mount -o remount,bind,ro /sys
mkdir -p /run/dbus
setpriv --pdeathsig KILL dbus-daemon --config-file="$state/system-bus.conf" --nofork --nopidfile &
bus=$!
tries=0
while [ ! -S /run/dbus/system_bus_socket ]; do
    tries=$((tries + 1))
    [ $tries -lt 200 ] || { echo "the bus did not start" >&2; exit 1; }
    sleep 0.05
done
setpriv --pdeathsig KILL NetworkManager --no-daemon --debug --config="$state/etc/NetworkManager.conf" >"$state/nm.log" 2>&1 &
nm=$!
# Asked to end, the script ends both and collects them, so no process is left for another to collect.
trap 'kill -TERM $nm $bus 2>/dev/null; wait; exit 0' TERM
echo started
wait $nm
status=$?
kill $bus 2>/dev/null || true
wait
exit $status
