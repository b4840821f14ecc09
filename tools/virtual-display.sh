#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a virtual display of its own: an Xvfb that picks a free
# display number itself and ends with the command.
#
#   tools/virtual-display.sh COMMAND [ARG...]
#
# VIRTUAL_SCREEN sets the screen (default 1024x768x24). The command sees
# DISPLAY and XVFB_PID (so that a test can kill the display). The script exits
# with the command's status.
#
# The server does not reset when its last client leaves (-noreset): a client
# that connects while it resets is turned away, and the tests' short-lived
# probes (xwininfo, xdpyinfo) would make that happen to the program. The
# display is checked before the command runs, and a new Xvfb is started if it
# does not answer (three tries).
set -eu

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
for program in Xvfb xdpyinfo; do
    if ! command -v $program >/dev/null 2>&1; then
        echo "$0: $program is not installed (tools/install-deps.sh --test installs it)" >&2
        exit 1
    fi
done

dir=$(mktemp -d /tmp/soundlab-display-XXXXXX)
xvfb=""
stop_display() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=""
    fi
}
trap 'stop_display; rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM HUP

start_display() {
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 "${VIRTUAL_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
        3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    i=0
    until [ -s "$dir/display" ]; do
        i=$((i + 1))
        if [ $i -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=:$(head -n 1 "$dir/display")
    timeout 10 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1
}

try=1
until start_display; do
    stop_display
    if [ $try -ge 3 ]; then
        echo "$0: Xvfb did not start, or its display ${DISPLAY:-} did not answer:" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
    try=$((try + 1))
done

XVFB_PID=$xvfb
export DISPLAY XVFB_PID
status=0
"$@" || status=$?
exit $status
