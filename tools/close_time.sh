#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times closing the built program's main window under a virtual display with
# a private sound server: the control panel's tone started, the "测量" tab
# chosen and, with "windows", the three tool windows opened; after SETTLE
# seconds (3) the close request goes to the main window, and the time until
# the program has ended is printed, once per run.
#   close_time.sh [windows|none] [RUNS]
# SOUNDLAB_BUILD_DIR names the build folder (build/); PRIVATE_PULSE_LOOP=yes
# loops the output back into the input, so that the response window's sweep
# comes back.
set -eu
mode=${1:-windows}
runs=${2:-3}
case $mode in windows | none) ;; *) echo "usage: $0 [windows|none] [RUNS]" >&2; exit 2 ;; esac
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
build=${SOUNDLAB_BUILD_DIR:-$root/build}
enter_scratch close
join_accessibility
export PRIVATE_PULSE_LOOP="${PRIVATE_PULSE_LOOP:-no}"
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
timeout -k 5 $((runs * 60 + 30)) dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" sh -c '
    program=$0 mode=$1 ui=$2 runs=$3 settle=$4
    i=0
    while [ $i -lt "$runs" ]; do
        i=$((i + 1))
        "$program" >program.log 2>&1 &
        pid=$!
        if [ "$mode" = windows ]; then
            /usr/bin/python3 "$ui" $pid click "开始模拟" "测量" "示波器…" "频谱…" "频率响应…"
        else
            /usr/bin/python3 "$ui" $pid click "开始模拟" "测量"
        fi
        sleep "$settle"
        t0=$(date +%s.%N)
        /usr/bin/python3 "$ui" - close Morvel
        wait $pid || true
        t1=$(date +%s.%N)
        awk -v a="$t0" -v b="$t1" -v m="$mode" "BEGIN { printf \"%s: closed in %.3f s\\n\", m, b - a }"
    done
' "$build/app/soundlab" "$mode" "$root/tools/ui_action.py" "$runs" "${SETTLE:-3}"
