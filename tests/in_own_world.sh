#!/usr/bin/env bash
# Runs one test in a world of its own: a home, XDG runtime, config, cache, state and data
# folders and a TMPDIR that nothing else shares, removed once the test has ended. ctest starts
# every test through this script, so whatever a test starts inherits that world: no game, X or
# sound server, compositor or helper can write into the home of the user who runs the suite, or
# reach that user's display, session bus or sound server.
#   bash tests/in_own_world.sh PROGRAM [ARGUMENT...]
set -u
[ $# -ge 1 ] || { echo "usage: in_own_world.sh PROGRAM [ARGUMENT...]" >&2; exit 2; }

# The PID in the name lets the leftover check tell a world still in use from one left behind.
world=$(mktemp -d "${TMPDIR:-/tmp}/steadyhand-world-$$.XXXXXX") || exit 1
trap 'rm -rf -- "$world"' EXIT
mkdir -p "$world/home" "$world/runtime" "$world/config/pulse" "$world/cache" "$world/state" \
         "$world/data" "$world/tmp" || exit 1
# The runtime folder is private, as a desktop's is; apt reads a test's packages from under TMPDIR
# as its own unprivileged user, who may pass through but not list.
chmod 0700 "$world/runtime"
chmod 0711 "$world" "$world/tmp"
# A sound client that finds no server of the test's own must not start one, which would outlive
# the test.
echo "autospawn = no" > "$world/config/pulse/client.conf"

# Mesa, for one, finds its cache through the password file rather than HOME: every XDG folder is
# named, so that none falls back to the real home.
env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER \
    -u PULSE_RUNTIME_PATH -u PULSE_COOKIE -u PIPEWIRE_REMOTE -u PIPEWIRE_RUNTIME_DIR \
    HOME="$world/home" XDG_RUNTIME_DIR="$world/runtime" XDG_CONFIG_HOME="$world/config" \
    XDG_CACHE_HOME="$world/cache" XDG_STATE_HOME="$world/state" XDG_DATA_HOME="$world/data" \
    TMPDIR="$world/tmp" "$@" &
test=$!
for signal in HUP INT TERM; do
  trap 'kill -s '$signal' "$test" 2>/dev/null' $signal
done
while :; do
  wait "$test"
  status=$?
  kill -0 "$test" 2>/dev/null || break
done

rm -rf -- "$world"
trap - EXIT
# A test killed by a signal is reported as killed by it, as it would be without this script.
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  trap - "$((status - 128))"
  kill -s "$((status - 128))" $$
fi
exit "$status"
