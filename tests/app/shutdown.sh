#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Ends the built program in one way while it captures, under a virtual display
# of its own with a private sound server, and checks that it ended cleanly:
# within 5 s, with the expected exit code, without a crash report, with the
# lock on the scratch file released and the scratch file whole (what an
# earlier run left in it still there, its length whole 8192-byte buffers).
#   shutdown.sh PROGRAM HOW
# HOW is one of
#   sigterm, sigint, sighup   the signal is sent to the program (exit code 0)
#   display-lost              the X server is killed (exit code 1, as the
#                             display connection's failure asks for)
#   window-destroyed          another X client destroys the main window
#                             (exit code 0)
#   closed-during-box         started without a sound server, the program
#                             shows its message box without an owner once,
#                             before its main window; the box's close box
#                             answers it, the main window shows and the
#                             program goes on without a second box; then the
#                             main window's close box is used (exit code 0)
#   sigterm-during-box        started without a sound server, SIGTERM while
#                             that box shows (exit code 0)
set -eu
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
how=$2
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/../../tools/lib.sh"

case $how in
sigterm | sigint | sighup | window-destroyed | closed-during-box | sigterm-during-box) expected=0 ;;
display-lost) expected=1 ;;
*)
    echo "unknown way to end the program: $how" >&2
    exit 2
    ;;
esac

enter_scratch shutdown

# What an earlier run recorded: three whole buffers.
head -c 24576 /dev/urandom >temp.wav
cp temp.wav earlier.wav

status=0
# A display of its own (XVFB_PID), so that it can be killed.
# shellcheck disable=SC2016 # the quoted script is expanded by the shell it is given to
ROOT=$root HOW=$how EXPECTED=$expected "$root/tools/virtual-display.sh" "$root/tools/private-pulse.sh" sh -c '
    program=$1
    name=$(basename "$program")
    box=no
    case $HOW in *-during-box) box=yes ;; esac
    if [ $box = yes ]; then
        PULSE_SERVER=unix:$PWD/no-server
        export PULSE_SERVER
    fi
    # What a window manager sends when a close box is clicked.
    close_window() {
        /usr/bin/python3 "$ROOT/tools/ui_action.py" - close "$1"
    }
    # The shown top-level windows of the program other than the main window:
    # its message boxes.
    shown_boxes() {
        xwininfo -root -tree 2>/dev/null | grep -v "\"Morvel\"" | grep ": (\"$name\" \"$name\")" |
            awk "{ print \$1 }" | while read -r w; do
                if xwininfo -id "$w" 2>/dev/null | grep -q "IsViewable"; then echo "$w"; fi
            done
    }
    main_window() {
        xwininfo -root -tree 2>/dev/null | awk "/\"Morvel\"/ { print \$1; exit }"
    }
    # As from a terminal: a background job of a script starts with SIGINT
    # ignored, which the program keeps ignoring.
    env --default-signal "$program" >program.log 2>&1 &
    pid=$!
    # Waits up to 10 s for what the shell command given prints something.
    wait_for() {
        found="" i=0
        while [ $i -lt 100 ]; do
            found=$($1 | head -n 1)
            [ -n "$found" ] && return 0
            if ! kill -0 $pid 2>/dev/null; then echo "the program ended early:"; cat program.log; exit 1; fi
            sleep 0.1
            i=$((i + 1))
        done
        return 1
    }
    if [ $box = yes ]; then
        # Without a server, the capture device says so once, in a box without
        # an owner, before the main window shows.
        if ! wait_for shown_boxes; then
            echo "no message box within 10 s"
            kill -KILL $pid
            exit 1
        fi
        box_window=$found
        sleep 0.5
    else
        # The main window and the capture stream.
        capturing() {
            pactl list source-outputs 2>/dev/null |
                grep -q "application.process.binary = \"$name\"" && echo yes
        }
        if ! wait_for main_window || ! wait_for capturing; then
            echo "no window, or no capture within 10 s"
            kill -KILL $pid
            exit 1
        fi
        sleep 0.5
    fi
    window=$(main_window)

    case $HOW in
    sigterm | sigterm-during-box) kill -TERM $pid ;;
    sigint) kill -INT $pid ;;
    sighup) kill -HUP $pid ;;
    display-lost) kill -KILL "$XVFB_PID" ;;
    window-destroyed)
        /usr/bin/python3 -c "
import sys
from Xlib import display
d = display.Display()
d.create_resource_object(\"window\", int(sys.argv[1], 0)).destroy()
d.sync()
" "$window"
        ;;
    closed-during-box)
        # Answered, the box lets the main window show, and the program goes
        # on: no second box while it keeps looking for a server.
        close_window "$box_window"
        if ! wait_for main_window; then
            echo "answering the box did not show the main window within 10 s"
            kill -KILL $pid
            cat program.log
            exit 1
        fi
        window=$found
        sleep 1.5
        if ! kill -0 $pid 2>/dev/null; then echo "the program ended after the box was answered:"; cat program.log; exit 1; fi
        if [ -n "$(shown_boxes)" ]; then
            echo "a second message box showed"
            kill -KILL $pid
            exit 1
        fi
        close_window "$window"
        ;;
    esac

    i=0
    while kill -0 $pid 2>/dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    if kill -0 $pid 2>/dev/null; then
        echo "$HOW: the program still runs 5 s later"
        if flock -n temp.wav true; then echo "(temp.wav is not locked)"; else echo "(temp.wav is still locked)"; fi
        kill -KILL $pid
        wait $pid || true
        cat program.log
        exit 1
    fi
    code=0
    wait $pid || code=$?
    fail=0
    if [ $code -ne "$EXPECTED" ]; then
        echo "$HOW: exit code $code, expected $EXPECTED"
        fail=1
    fi
    if grep -E "Segmentation|AddressSanitizer|ThreadSanitizer|runtime error|Aborted|terminate called" program.log; then
        echo "$HOW: crash report in the log"
        fail=1
    fi
    if ! flock -n temp.wav true; then
        echo "$HOW: temp.wav is still locked"
        fail=1
    fi
    if [ $fail -ne 0 ]; then cat program.log; fi
    exit $fail
' sh "$program" || status=$?

size=$(stat -c %s temp.wav)
if [ $((size % 8192)) -ne 0 ] || ! cmp -s -n 24576 earlier.wav temp.wav; then
    echo "$how: temp.wav is not whole ($size bytes, or the earlier run's buffers changed)"
    status=1
fi
if [ $status -eq 0 ]; then
    echo "$how: the program ended cleanly"
    echo "1 passed, 0 failed"
fi
exit $status
