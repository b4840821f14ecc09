#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the built program under a virtual display with a
# private sound server, the tone playing and looped back into the input.
#   tools/screenshot.sh [FILE.png]
set -eu
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
mkdir -p "$(dirname "$out")"
build_program
enter_scratch shot
join_accessibility
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
VIRTUAL_SCREEN=1280x1024x24 timeout -k 5 90 dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" sh -c '
    program=$0 ui=$1 out=$2
    "$program" > program.log 2>&1 &
    pid=$!
    /usr/bin/python3 "$ui" $pid click "开始模拟"
    sleep 3
    /usr/bin/python3 "$ui" - screenshot "$out" Morvel
    kill $pid; wait $pid || true
' "$build/app/soundlab" "$root/tools/ui_action.py" "$out"
echo "wrote $out"
