#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program where it finds no display and checks that it says
# so in one line (in Chinese and English) and ends with code 1, without the
# abort and core dump Qt ends with by itself:
#   no_display.sh PROGRAM
# Twice: with no display named at all, and with an X display named that no
# server answers.
set -u
program=$1
work=$(mktemp -d /tmp/soundlab-nodisplay-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# An X display number that nobody serves.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
failed=0
for display in "" ":$n"; do
    if [ -n "$display" ]; then
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" timeout -k 5 30 "$program" >out.txt 2>err.txt
    else
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout -k 5 30 "$program" >out.txt 2>err.txt
    fi
    code=$?
    lines=$(grep -c "graphical desktop" err.txt)
    if [ "$code" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep "graphical desktop" err.txt | grep -q "图形桌面"; then
        echo "DISPLAY='$display': exit code $code (want 1); standard error:" >&2
        cat err.txt >&2
        failed=1
    fi
done
exit $failed
