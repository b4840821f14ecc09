#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the built program under a virtual display with a
# private sound server, the tone playing and looped back into the input. The
# names after the file are clicked in turn before the picture is taken (a
# tab's name chooses it): the README's picture of the measurement tab is
#   tools/screenshot.sh docs/measurement-tab.png 测量
#   tools/screenshot.sh [FILE.png [NAME...]]
set -eu
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
[ $# -gt 0 ] && shift
mkdir -p "$(dirname "$out")"
build_program
enter_scratch shot
join_accessibility
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
VIRTUAL_SCREEN=1280x1024x24 timeout -k 5 90 dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" sh -c '
    program=$0 ui=$1 out=$2
    shift 2
    "$program" > program.log 2>&1 &
    pid=$!
    /usr/bin/python3 "$ui" $pid click "开始模拟"
    [ $# -eq 0 ] || /usr/bin/python3 "$ui" $pid click "$@"
    sleep 3
    /usr/bin/python3 "$ui" - screenshot "$out" Morvel
    kill $pid; wait $pid || true
' "$build/app/soundlab" "$root/tools/ui_action.py" "$out" "$@"
echo "wrote $out"
