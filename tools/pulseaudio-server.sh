#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a private PulseAudio daemon in FOLDER: runtime, home, state and
# configuration folders inside FOLDER, and a null sink whose monitor is the
# default source. Nothing of the user's sound server, session bus or settings
# reaches it: the environment is rebuilt from scratch and the session bus
# address leads nowhere (the daemon would otherwise register on the user's).
#
#   pulseaudio-server.sh FOLDER [--no-loop]
#
# The script becomes the daemon (it ends in exec), so signals sent to the
# process it started as reach the daemon itself. The socket FOLDER/run/native
# appears once the sink and the defaults are in place; the client's settings
# are FOLDER/client.conf, its cookie FOLDER/cookie. Called by the tests'
# private sound server helper (tests/support/PrivatePulse.cpp) and by
# tools/private-pulse.sh. Started again on the same FOLDER after a kill, it
# serves the same socket path.
#
# Left alone, an idle null sink works ahead in blocks of 2 s, and a new
# capture stream on its monitor hears nothing until the block in hand runs
# out. A muted loop from the monitor back into the sink keeps it working in
# small blocks for the daemon's whole life (muted, it adds nothing to what is
# played), and suspending the sink while the loop is set up drops the first
# large block. The loop feeds the sink's own output back into it, though, so
# the pieces the daemon mixes get cut at ever more places: once a stream also
# plays into the sink, capture arrives in pieces of a few dozen bytes, which
# no sound card delivers. --no-loop leaves it out, for a caller that keeps the
# sink in small blocks with a low-latency client of its own (tools/measure.sh).
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ "$2" != --no-loop ]; }; then
    echo "usage: $0 FOLDER [--no-loop]" >&2
    exit 2
fi
dir=$1
loop=yes
[ $# -eq 2 ] && loop=no
binary=$(command -v pulseaudio) || {
    echo "$0: pulseaudio is not installed" >&2
    exit 3
}

# shellcheck disable=SC2174 # FOLDER exists: each is made right inside it
mkdir -p -m 700 "$dir/run" "$dir/home" "$dir/state" "$dir/config"
socket="$dir/run/native"
sink=soundlab_null
{
    echo "load-module module-null-sink sink_name=$sink rate=48000 sink_properties=device.description=SoundLab-Null"
    echo "set-default-sink $sink"
    echo "set-default-source $sink.monitor"
    if [ $loop = yes ]; then
        echo "suspend-sink $sink 1"
        echo "load-module module-loopback source=$sink.monitor sink=$sink latency_msec=20 source_dont_move=true sink_dont_move=true"
        # The loop's own stream, the first one.
        echo "set-sink-input-mute 0 1"
        echo "suspend-sink $sink 0"
    fi
    # The socket last, so that it appears only once the daemon has everything
    # a client needs.
    echo "load-module module-native-protocol-unix socket=$socket auth-anonymous=1"
} >"$dir/daemon.pa"
echo "autospawn = no" >"$dir/client.conf"

# --system=false with -n: a per-user daemon with no default script, also when
# run as root (it then only warns). No real-time or nice priority: the null
# sink keeps time by the clock and needs neither.
exec env -i PATH="${PATH:-/usr/bin:/bin}" LANG=C.UTF-8 \
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" \
    PULSE_RUNTIME_PATH="$dir/run" PULSE_STATE_PATH="$dir/state" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" \
    "$binary" --daemonize=no --system=false --exit-idle-time=-1 -n --file="$dir/daemon.pa" \
    --use-pid-file=no --realtime=no --high-priority=no --log-target=stderr --log-level=info
