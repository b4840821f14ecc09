#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program under a virtual display with a private sound
# server and checks that its window appears, that it captures from the
# server and that it creates its scratch file; then ends it.
#   smoke.sh PROGRAM
set -eu
program=$1
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/../../tools/lib.sh"
enter_scratch smoke

# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
"$root/tools/virtual-display.sh" "$root/tools/private-pulse.sh" sh -c '
    "$0" > program.log 2>&1 &
    pid=$!
    window=no capture=no
    i=0
    while [ $i -lt 100 ]; do
        if [ $window = no ] && xwininfo -root -tree 2>/dev/null | grep -q "\"Morvel\""; then window=yes; fi
        if [ $capture = no ] && pactl list source-outputs 2>/dev/null |
            grep -q "application.process.binary = \"$(basename "$0")\""; then capture=yes; fi
        [ $window = yes ] && [ $capture = yes ] && break
        if ! kill -0 $pid 2>/dev/null; then echo "the program ended early:"; cat program.log; exit 1; fi
        sleep 0.1
        i=$((i + 1))
    done
    kill $pid
    wait $pid || true
    pactl info 2>/dev/null | grep "^Server Name" || true
    echo "window: $window, capture: $capture"
    [ $window = yes ] && [ $capture = yes ]
' "$program"
test -f "$work/temp.wav" || { echo "no temp.wav"; exit 1; }
echo "1 passed, 0 failed"
