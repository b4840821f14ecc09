#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the built program under a virtual display with a
# private sound server, the tone playing and looped back into the input. The
# names after the file are clicked in turn before the picture is taken (a
# tab's name chooses it): the README's picture of the measurement tab is
#   tools/screenshot.sh docs/measurement-tab.png 测量
# -w TITLE takes the picture of the window so titled (a tool window opened by
# the clicks) in place of the main window, -t SECONDS waits that long after
# the clicks (3 s; a sweep needs more). --tool-windows makes the README's
# pictures of the three tool windows, in DIR (docs/ by default): the scope
# and the spectrum of the "测量" tab's test tone (1000 Hz, -6 dBFS) looped
# back, with the control panel's tone off, and the response measured with
# no tone at all (one would drown the sweep).
#   tools/screenshot.sh [-w TITLE] [-t SECONDS] [FILE.png [NAME...]]
#   tools/screenshot.sh --tool-windows [DIR]
set -eu
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
if [ "${1:-}" = --tool-windows ]; then
    dir=${2:-$root/docs}
    "$0" -w 示波器 "$dir/scope.png" 关闭模拟 测量 开始测试音 示波器…
    "$0" -w 频谱 "$dir/spectrum.png" 关闭模拟 测量 开始测试音 频谱…
    "$0" -w 频率响应 -t 10 "$dir/response.png" 关闭模拟 测量 频率响应…
    exit 0
fi
title=Morvel settle=3
while [ $# -gt 0 ]; do
    case $1 in
    -w) title=$2 && shift 2 ;;
    -t) settle=$2 && shift 2 ;;
    -*)
        echo "usage: $0 [-w TITLE] [-t SECONDS] [FILE.png [NAME...]] | --tool-windows [DIR]" >&2
        exit 2
        ;;
    *) break ;;
    esac
done
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
[ $# -gt 0 ] && shift
mkdir -p "$(dirname "$out")"
build_program
enter_scratch shot
join_accessibility
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
VIRTUAL_SCREEN=1280x1024x24 timeout -k 5 90 dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" sh -c '
    program=$0 ui=$1 out=$2 title=$3 settle=$4
    shift 4
    "$program" > program.log 2>&1 &
    pid=$!
    /usr/bin/python3 "$ui" $pid click "开始模拟"
    [ $# -eq 0 ] || /usr/bin/python3 "$ui" $pid click "$@"
    sleep "$settle"
    /usr/bin/python3 "$ui" - screenshot "$out" "$title"
    kill $pid; wait $pid || true
' "$build/app/soundlab" "$root/tools/ui_action.py" "$out" "$title" "$settle" "$@"
echo "wrote $out"
