#!/bin/sh
# Measures the program's CPU use and peak memory while it captures and shows
# the input, under a virtual display with a private sound server.
#   tools/measure.sh [SECONDS]   (default 20; the program is built first)
set -eu
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j2 --target soundlab >/dev/null
work=$(mktemp -d /tmp/soundlab-measure-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
xvfb-run -a -s "-screen 0 1024x768x24" "$root/tools/private-pulse.sh" sh -c '
    "$0" > program.log 2>&1 &
    pid=$!
    sleep 2
    hz=$(getconf CLK_TCK)
    t0=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
    sleep "$1"
    t1=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
    hwm=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status)
    rss=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
    kill $pid; wait $pid || true
    awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$1" -v hwm="$hwm" -v rss="$rss" "BEGIN {
        printf \"capturing for %d s: CPU %.1f %% of one core, memory %d KiB resident (peak %d KiB)\\n\",
               s, 100 * (b - a) / hz / s, rss, hwm }"
' "$root/build/app/soundlab" "$seconds"
