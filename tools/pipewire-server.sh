#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a private PipeWire sound server with its PulseAudio service in FOLDER:
# pipewire, wireplumber and pipewire-pulse under a session bus of their own,
# with runtime, home, state and configuration folders inside FOLDER, and a
# null sink loaded through the pulse protocol whose monitor is the default
# source. Nothing of the user's sound server, session bus or devices is
# touched: the environment is rebuilt from scratch, the system bus leads
# nowhere, and the session manager looks for no sound cards, cameras or
# Bluetooth devices.
#
#   pipewire-server.sh FOLDER
#
# Start it as the leader of a process group of its own (setsid): it ends the
# whole group, and so every server process, when it gets TERM, INT or HUP or
# when the servers end. The pulse socket is FOLDER/run/pulse/native; the file
# FOLDER/ready appears once the sink and the defaults are in place; the
# servers' output goes to FOLDER/daemon.log. Called by the tests' private
# sound server helper and by tools/private-pulse.sh. Started again on the same
# FOLDER after a kill, it serves the same socket path.
set -u
if [ $# -ne 1 ]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
dir=$1

end_group() {
    trap '' TERM INT HUP
    kill -TERM 0 2>/dev/null
    exit "$1"
}
trap 'end_group 0' TERM INT HUP

rm -f "$dir/ready"
# shellcheck disable=SC2174 # FOLDER exists: each is made right inside it
mkdir -p -m 700 "$dir/run" "$dir/home" "$dir/state" "$dir/config" "$dir/data"
wpconf="$dir/config/wireplumber"
mkdir -p "$wpconf/main.lua.d" "$wpconf/bluetooth.lua.d"
cat >"$wpconf/main.lua.d/51-soundlab-private.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
echo "bluez_monitor.enabled = false" >"$wpconf/bluetooth.lua.d/51-soundlab-private.lua"
# The graph may run at the rates the instruments take, so that a sink loaded
# at 96000 or 192000 Hz runs at its own rate rather than resampled to 48000.
mkdir -p "$dir/config/pipewire/pipewire.conf.d"
cat >"$dir/config/pipewire/pipewire.conf.d/51-soundlab-rates.conf" <<'EOF'
context.properties = {
    default.clock.allowed-rates = [ 44100 48000 88200 96000 176400 192000 ]
}
EOF
echo "autospawn = no" >"$dir/client.conf"

# Inside the private session bus: pipewire first, then, once its socket is
# there, the session manager and the pulse service (started before it, they
# would give up at once); then the sink once the pulse service answers, then
# the defaults once the session manager has taken them (it owns the metadata
# that holds them). A server that gave up during start-up is started again.
# Each wait is bounded.
cat >"$dir/servers.sh" <<'EOF'
dir=$1
# A socket left by a killed server would look like a running one.
rm -f "$XDG_RUNTIME_DIR/pipewire-0"
pipewire &
tries=0
until [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 750 ]; then echo "pipewire did not open its socket within 15 s"; exit 1; fi
    sleep 0.02
done
wireplumber &
wp=$!
pipewire-pulse &
pp=$!
tries=0
until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ]; then echo "pipewire-pulse did not answer within 15 s"; exit 1; fi
    if ! kill -0 $pp 2>/dev/null; then
        pipewire-pulse &
        pp=$!
    fi
    sleep 0.05
done
pactl load-module module-null-sink sink_name=soundlab_null rate=48000 \
    sink_properties=device.description=SoundLab-Null >/dev/null || exit 1
tries=0
until pactl info 2>/dev/null | grep -q "^Default Source: soundlab_null.monitor$"; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ]; then echo "the null sink did not become the default within 15 s"; exit 1; fi
    if ! kill -0 $wp 2>/dev/null; then
        wireplumber &
        wp=$!
    fi
    pactl set-default-sink soundlab_null >/dev/null 2>&1
    pactl set-default-source soundlab_null.monitor >/dev/null 2>&1
    sleep 0.05
done
: >"$dir/ready"
wait
EOF

env -i PATH="${PATH:-/usr/bin:/bin}" LANG=C.UTF-8 \
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" \
    XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" \
    PULSE_SERVER="unix:$dir/run/pulse/native" PULSE_CLIENTCONFIG="$dir/client.conf" \
    PULSE_COOKIE="$dir/cookie" \
    dbus-run-session -- sh "$dir/servers.sh" "$dir" </dev/null >>"$dir/daemon.log" 2>&1 &
wait $!
end_group 1
