#!/bin/sh
# Makes docs/screenshot.png: the built program under a virtual display with a
# private sound server, the tone playing and looped back into the input.
#   tools/screenshot.sh [FILE.png]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
mkdir -p "$(dirname "$out")"
build=${SOUNDLAB_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target soundlab >/dev/null
work=$(mktemp -d /tmp/soundlab-shot-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work"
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
