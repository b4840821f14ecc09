#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The function generator on the command line (--generate) without a display:
# its bad options and no sound server; then, on a private sound server, a
# sine played into the default null sink and logged from its monitor by a
# second process (--log): its frequency within 0.01 Hz and its level within
# 0.1 dB; the end after --duration, and on SIGINT and SIGTERM with exit 0.
#   cli_generate.sh PROGRAM
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

FREQUENCY=1234.56
LEVEL=-12

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

if [ "${1:-}" = --on-server ]; then
    program=$2 work=$4
    pactl set-sink-volume soundlab_null 100%
    # A job in the background of a script starts with SIGINT ignored; env
    # gives the program the default back, as a terminal's Ctrl+C finds it.
    env --default-signal=INT "$program" --generate sine --frequency $FREQUENCY --level $LEVEL --phase 90 \
        2>"$work/gen.log" &
    gen=$!
    trap 'kill $gen 2>/dev/null; wait $gen 2>/dev/null' EXIT
    tries=0
    until pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "soundlab"'; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { echo "the generator did not start:"; cat "$work/gen.log"; exit 1; }
        sleep 0.05
    done
    status=0
    "$program" --log "$work/log.csv" --interval 0.5 --duration 4 2>"$work/err" || status=$?
    cat "$work/log.csv"
    check "the log of the generator exits 0" "$status"
    # The last row: the tone whatever a null sink's monitor took to start.
    last=$(tail -n 1 "$work/log.csv")
    hz=$(echo "$last" | cut -d, -f3)
    dbfs=$(echo "$last" | cut -d, -f5)
    near "${hz:-0}" $FREQUENCY 0.01; check "the frequency $hz Hz is the generator's $FREQUENCY Hz" $?
    # AES17: the RMS of a sine reads its peak's dBFS.
    near "${dbfs:-0}" $LEVEL 0.1; check "the level $dbfs dBFS is the generator's $LEVEL dBFS" $?
    kill -INT $gen
    status=0
    wait $gen || status=$?
    trap - EXIT
    check "SIGINT ends it with exit 0" "$status"
    grep -q "stopped by SIGINT" "$work/gen.log"; check "it says SIGINT stopped it" $?

    t0=$(now)
    status=0
    "$program" --generate square --frequency 100 --duration 1.5 2>"$work/err" || status=$?
    took=$(within "$t0" "$(now)" 6) || took="too long: $took"
    check "--duration 1.5 ends with exit 0 ($took)" "$status"
    within "$t0" "$(now)" 6 >/dev/null; check "and within 6 s" $?

    "$program" --generate pink --level -30 2>"$work/err" &
    gen=$!
    sleep 1
    kill -TERM $gen
    status=0
    wait $gen || status=$?
    check "SIGTERM ends pink noise with exit 0" "$status"
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

# Each bad use: its arguments and words of its message; exit 2.
while IFS='|' read -r args words; do
    status=0
    # shellcheck disable=SC2086
    "$program" $args 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -q -- "$words" "$work/err"; check "$args: exit 2 saying '$words'" $?
done <<EOF2
--generate foo|none of the shapes
--generate square --level 0|would pass full scale
--generate sine --frequency 30000|the frequency must be
--generate sine --input x|does not go with --generate
--generate sine --phase 360|outside 0 to 360
--generate square --duty 100|between 0 and 100
--generate sine --offset 1|between -1 and 1
--phase 90|needs --generate SHAPE
--measure-response x.csv --duty 20|goes with --generate
EOF2

status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --generate sine --duration 1 2>"$work/err" || status=$?
[ "$status" -eq 3 ] && grep -q "no sound server" "$work/err"; check "no server exits 3 and says so" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "" "$work" || status=$?
check "the runs on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
