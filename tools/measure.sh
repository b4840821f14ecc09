#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the program's CPU use and memory under a virtual display with a
# private sound server, in one of four situations:
#   capture  the program only captures and shows the input (one buffer in four)
#   tone     the tone plays and the views show the playback side (every buffer
#            drawn, 23.4 a second at 48000 Hz)
#   measure  the tone plays, looped back into the input, and the tab "测量"
#            shows: the views draw one captured buffer in four and the
#            measurements run four times a second
#   windows  as measure, with the oscilloscope (1 ms/div) and the spectrum
#            window (8192 points, exponential averaging) open as well, each
#            drawing every captured buffer
#   tools/measure.sh [capture|tone|measure|windows] [SECONDS]   (defaults: capture, 20 s)
#   tools/measure.sh instructions [capture|tone|measure|windows] [SECONDS]
#                                                               (defaults: capture, 20 s)
# The second form runs the program and the other client under valgrind's
# callgrind instead, and says for both the instructions run per second of
# audio: callgrind's counters are zeroed (callgrind_control -z) once the
# program has started, been clicked into the situation and run 5 s more, and
# dumped (callgrind_control -d) SECONDS later; the Ir of that dump, all
# threads, divided by the wall-clock seconds between the two, during which
# capture runs on in real time. Start-up and shut-down are not counted.
# SOUNDLAB_CALLGRIND_DIR=FOLDER keeps the two dumps there (program.cg and
# other.cg), for callgrind_annotate.
# SOUNDLAB_MEASURE_INPUT=RATE:FORMAT (192000:f32, say) has the tab "测量" and
# its windows measure the null sink's monitor chosen as a device under
# "输入…", at that rate and resolution (s16, s24, f32), in a stream of their
# own beside the main window's capture: the measure and windows situations
# at another rate.
# Also said: each of the program's threads' share and how often it wakes up,
# and the share of the other client (below), the simplest capture client
# there is: the floor of what capturing costs on the machine.
# The program is built first. Another client of the same server runs at 20 ms
# latency meanwhile, as a desktop's other programs would; it also keeps the
# null sink working in small blocks, so the private server runs without its
# muted loop (see tools/private-pulse.sh), which would cut the captured audio
# into pieces of a few dozen bytes, as no sound card does.
set -eu
counting=cpu
if [ "${1:-}" = instructions ]; then
    counting=instructions
    shift
fi
mode=${1:-capture}
seconds=${2:-20}
case $mode in capture | tone | measure | windows) ;; *)
    echo "usage: $0 [instructions] [capture|tone|measure|windows] [SECONDS]" >&2
    exit 2
    ;;
esac
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
build_program
enter_scratch measure
join_accessibility
export PRIVATE_PULSE_LOOP=no
# The spectrum window averages (its second averaging choice, 1/4).
mkdir -p "$XDG_CONFIG_HOME/soundlab"
printf '[spectrum]\naveraging=1\n' >"$XDG_CONFIG_HOME/soundlab/soundlab.ini"
if [ -n "${SOUNDLAB_MEASURE_INPUT:-}" ]; then
    printf '[input]\ndevice=soundlab_null.monitor\nrate=%s\nformat=%s\n' "${SOUNDLAB_MEASURE_INPUT%%:*}" \
        "${SOUNDLAB_MEASURE_INPUT#*:}" >>"$XDG_CONFIG_HOME/soundlab/soundlab.ini"
fi
if [ "$counting" = instructions ]; then
    # Under callgrind the program starts several times slower, more so on a
    # loaded machine: the wait for its window is bounded at four minutes.
    # shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
    timeout -k 5 $((seconds + 400)) dbus-run-session -- "$root/tools/virtual-display.sh" \
        "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" sh -c '
        program=$0 seconds=$1 mode=$2 ui=$3
        valgrind --tool=callgrind --callgrind-out-file="$PWD/cg.other" parec --latency-msec=20 >/dev/null 2>other.log &
        other=$!
        valgrind --tool=callgrind --callgrind-out-file="$PWD/cg.program" "$program" >program.log 2>&1 &
        pid=$!
        tries=0
        until /usr/bin/python3 "$ui" $pid wait "开始模拟" 2>/dev/null; do
            tries=$((tries + 1))
            if [ $tries -ge 12 ] || ! kill -0 $pid 2>/dev/null; then
                echo "measure.sh: the program did not show its window under callgrind; its output:" >&2
                tail -n 20 program.log >&2
                kill $pid $other 2>/dev/null || true
                exit 1
            fi
        done
        case $mode in
        tone) /usr/bin/python3 "$ui" $pid click "开始模拟" "播放显示" ;;
        measure) /usr/bin/python3 "$ui" $pid click "开始模拟" "测量" ;;
        windows) /usr/bin/python3 "$ui" $pid click "开始模拟" "测量" "示波器…" "频谱…" ;;
        esac
        sleep 5
        # A count that could not be zeroed or dumped would hold the start-up
        # or nothing: said, and no figure given.
        fail() {
            echo "measure.sh: callgrind_control could not $1 the counters" >&2
            kill $pid $other 2>/dev/null || true
            exit 1
        }
        callgrind_control -z $pid >/dev/null 2>&1 && callgrind_control -z $other >/dev/null 2>&1 || fail zero
        t0=$(date +%s.%N)
        sleep "$seconds"
        t1=$(date +%s.%N)
        callgrind_control -d $pid >/dev/null 2>&1 && callgrind_control -d $other >/dev/null 2>&1 || fail dump
        kill $pid $other 2>/dev/null || true
        wait $pid $other 2>/dev/null || true
        # The dump after the zeroing is the only file with a part number.
        ir() {
            awk "/^summary:/ { print \$2; exit }" "$(ls "$1".* | head -n 1)"
        }
        if [ -n "${SOUNDLAB_CALLGRIND_DIR:-}" ]; then
            mkdir -p "$SOUNDLAB_CALLGRIND_DIR"
            cp "$(ls cg.program.* | head -n 1)" "$SOUNDLAB_CALLGRIND_DIR/program.cg"
            cp "$(ls cg.other.* | head -n 1)" "$SOUNDLAB_CALLGRIND_DIR/other.cg"
        fi
        awk -v m="$mode" -v a="$t0" -v b="$t1" -v p="$(ir cg.program)" -v o="$(ir cg.other)" "BEGIN {
            printf \"%s for %.1f s under callgrind: the program %.2f M instructions per second of audio\\n\",
                   m, b - a, p / (b - a) / 1e6
            printf \"  the other client (parec at 20 ms): %.2f M instructions per second of audio\\n\", o / (b - a) / 1e6 }"
    ' "$build/app/soundlab" "$seconds" "$mode" "$root/tools/ui_action.py"
    exit 0
fi
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
timeout -k 5 $((seconds + 90)) dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" sh -c '
    program=$0 seconds=$1 mode=$2 ui=$3
    parec --latency-msec=20 >/dev/null 2>&1 &
    other=$!
    "$program" > program.log 2>&1 &
    pid=$!
    if [ "$mode" = tone ]; then
        /usr/bin/python3 "$ui" $pid click "开始模拟" "播放显示"
    elif [ "$mode" = measure ]; then
        /usr/bin/python3 "$ui" $pid click "开始模拟" "测量"
    elif [ "$mode" = windows ]; then
        /usr/bin/python3 "$ui" $pid click "开始模拟" "测量" "示波器…" "频谱…"
    else
        /usr/bin/python3 "$ui" $pid wait "开始模拟"
    fi
    sleep 2
    # Per thread: id, name, nanoseconds run, times switched out.
    threads() {
        for t in /proc/$pid/task/*; do
            printf "%s %s %s %s\n" "${t##*/}" "$(tr " " _ <"$t/comm")" "$(cut -d" " -f1 "$t/schedstat")" \
                "$(awk "/ctxt_switches/ { n += \$2 } END { print n }" "$t/status")"
        done | sort
    }
    threads >threads0
    o0=$(cut -d" " -f1 /proc/$other/schedstat)
    hz=$(getconf CLK_TCK)
    t0=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
    sleep "$seconds"
    t1=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
    o1=$(cut -d" " -f1 /proc/$other/schedstat)
    threads >threads1
    hwm=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status)
    rss=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
    kill $pid; wait $pid || true
    kill $other 2>/dev/null || true
    awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" -v hwm="$hwm" -v rss="$rss" -v m="$mode" "BEGIN {
        printf \"%s for %d s: CPU %.1f %% of one core, memory %.1f MiB resident (peak %.1f MiB)\\n\",
               m, s, 100 * (b - a) / hz / s, rss / 1024, hwm / 1024 }"
    join threads0 threads1 | awk -v s="$seconds" "{
        printf \"  thread %-16s %5.2f %% of one core, %5.1f wake-ups a second\\n\", \$2, (\$6 - \$3) / s / 1e7, (\$7 - \$4) / s }"
    awk -v a="$o0" -v b="$o1" -v s="$seconds" "BEGIN {
        printf \"  the other client (parec at 20 ms): %.2f %% of one core\\n\", (b - a) / s / 1e7 }"
' "$build/app/soundlab" "$seconds" "$mode" "$root/tools/ui_action.py"
