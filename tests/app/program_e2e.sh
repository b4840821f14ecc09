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
timeout -k 5 150 dbus-run-session -- "$root/tools/virtual-display.sh" "$root/tools/private-pulse.sh" \
    "$root/tools/a11y-bus.sh" sh -c '
        status=0
        /usr/bin/python3 "$0" "$1" "$2" || status=$?
        [ $status -eq 0 ] || { echo "program log:"; cat program.log; }
        exit $status
    ' "$here/drive_program.py" "$program" "$limit"
