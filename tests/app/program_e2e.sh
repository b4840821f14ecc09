#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program driven as a person would (drive_program.py) under a
# virtual display, a private session bus with the accessibility bus, and a
# private sound server.
#   program_e2e.sh PROGRAM [CLOSE_LIMIT_SECONDS]
set -eu
program=$1
limit=${2:-1.0}
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/../../tools/lib.sh"
enter_scratch e2e
join_accessibility
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
timeout -k 5 150 dbus-run-session -- "$root/tools/virtual-display.sh" "$root/tools/private-pulse.sh" \
    "$root/tools/a11y-bus.sh" sh -c '
        status=0
        /usr/bin/python3 "$0" "$1" "$2" || status=$?
        [ $status -eq 0 ] || { echo "program log:"; cat program.log; }
        exit $status
    ' "$root/tests/app/drive_program.py" "$program" "$limit"
