#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with the accessibility bus up on the session bus (which the
# caller provides, e.g. with dbus-run-session), so that a program started by
# the command joins it: Qt looks for the bus only when a program starts. The
# bus ends with the command, and the script exits with the command's status.
#
#   tools/a11y-bus.sh COMMAND [ARG...]
set -eu

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill $bus 2>/dev/null || true' EXIT
i=0
until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -ge 100 ]; then
        echo "$0: the accessibility bus did not come up within 10 s" >&2
        break
    fi
    sleep 0.1
done
status=0
"$@" || status=$?
exit $status
