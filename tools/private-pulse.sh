#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command against a private sound server: a null sink (whose monitor is
# the default source) in a temporary folder of its own, so that a sound server
# the user runs is never touched. The server ends with the command.
#
#   tools/private-pulse.sh COMMAND [ARG...]
#
# SOUNDLAB_SOUND_SERVER chooses the kind: "pulseaudio" (the default), the
# PulseAudio daemon (see tools/pulseaudio-server.sh), or "pipewire", PipeWire
# with its PulseAudio service (see tools/pipewire-server.sh). The tests' own
# helper (tests/support/PrivatePulse.cpp) starts the same two scripts.
#
# PRIVATE_PULSE_LOOP=no leaves out the PulseAudio daemon's muted loop (see
# tools/pulseaudio-server.sh), for a caller that keeps the null sink in small
# blocks with a low-latency client of its own, as tools/measure.sh does.
#
# The command sees PULSE_SERVER, PULSE_COOKIE and PULSE_CLIENTCONFIG pointing at
# the private daemon, and PRIVATE_PULSE_DIR naming its folder (daemon.log is
# there). The script exits with the command's status.
set -eu

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
kind=${SOUNDLAB_SOUND_SERVER:-pulseaudio}
case $kind in
pulseaudio) needed="pulseaudio" ;;
pipewire) needed="pipewire wireplumber pipewire-pulse dbus-run-session pactl setsid" ;;
*)
    echo "$0: unknown SOUNDLAB_SOUND_SERVER '$kind' (pulseaudio or pipewire)" >&2
    exit 2
    ;;
esac
for program in $needed; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$0: $program is not installed" >&2
        exit 3
    fi
done
here=$(cd "$(dirname "$0")" && pwd)

dir=$(mktemp -d /tmp/soundlab-pulse-XXXXXX)
# Names this script as the folder's owner, so that the tests' helper can tidy
# the folder away should the script be killed.
echo $$ >"$dir/owner"
# The server ends when this script does, even if the script is killed.
pdeathsig=""
if command -v setpriv >/dev/null 2>&1; then
    pdeathsig="setpriv --pdeathsig TERM --"
fi

start_pipewire() {
    socket="$dir/run/pulse/native"
    ready="$dir/ready"
    # A process group of its own, which ends as a whole.
    # shellcheck disable=SC2086 # a list of words or nothing
    $pdeathsig setsid "$here/pipewire-server.sh" "$dir" </dev/null >>"$dir/daemon.log" 2>&1 &
    daemon=$!
}

start_pulseaudio() {
    socket="$dir/run/native"
    ready=""
    loop=""
    if [ "${PRIVATE_PULSE_LOOP:-yes}" = no ]; then loop=--no-loop; fi
    # shellcheck disable=SC2086 # both are a list of words or nothing
    $pdeathsig "$here/pulseaudio-server.sh" "$dir" $loop </dev/null >"$dir/daemon.log" 2>&1 &
    daemon=$!
}

if [ "$kind" = pipewire ]; then start_pipewire; else start_pulseaudio; fi

# shellcheck disable=SC2317 # run by the trap below
cleanup() {
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
    if [ "$kind" = pipewire ]; then
        # Whatever of the servers' group outlived its leader.
        kill -KILL -- "-$daemon" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The socket appears (and for PipeWire, the ready file) once the sink and the
# defaults are in place.
tries=0
until [ -S "$socket" ] && { [ -z "$ready" ] || [ -e "$ready" ]; }; do
    if ! kill -0 "$daemon" 2>/dev/null; then
        echo "$0: $kind exited during start-up:" >&2
        tail -n 20 "$dir/daemon.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 1500 ]; then
        echo "$0: $kind was not ready within 15 s" >&2
        exit 1
    fi
    sleep 0.01
done

status=0
PULSE_SERVER="unix:$socket" PULSE_COOKIE="$dir/cookie" PULSE_CLIENTCONFIG="$dir/client.conf" \
    PRIVATE_PULSE_DIR="$dir" "$@" || status=$?
exit "$status"
