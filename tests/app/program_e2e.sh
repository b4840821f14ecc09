#!/bin/sh
# The built program driven as a person would (drive_program.py) under a
# virtual display, a private session bus with the accessibility bus, and a
# private sound server.
#   program_e2e.sh PROGRAM [CLOSE_LIMIT_SECONDS]
set -eu
program=$1
limit=${2:-1.0}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/soundlab-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
export XDG_RUNTIME_DIR="$work"
# The session bus and the accessibility bus end with dbus-run-session.
timeout -k 5 150 dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" sh -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        bus=$!
        # The program joins the accessibility bus only if it is there when it starts.
        i=0
        until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do
            i=$((i + 1)); [ $i -lt 100 ] || break; sleep 0.1
        done
        status=0
        /usr/bin/python3 "$0" "$1" "$2" || status=$?
        kill $bus 2>/dev/null || true
        [ $status -eq 0 ] || { echo "program log:"; cat program.log; }
        exit $status
    ' "$here/drive_program.py" "$program" "$limit"
