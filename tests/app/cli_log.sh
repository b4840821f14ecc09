#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line's log (--log) without a display: its bad options and
# unwritable files; then, on a private sound server, a tone played into the
# default null sink by another process (the program's own test tone, from
# --measure-distortion) and logged from its monitor, the default source:
# rows at the interval of captured time, the frequency within 0.01 Hz (and
# 10 ppm) of the tone's, its level; rows on the disk while the log runs; a
# signal that ends it with every row whole; a size limit (as a full disk)
# said once with the rows before it kept; and a log continued.
#   cli_log.sh PROGRAM
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# Between bins at every window length, so that only the analysis's own
# interpolation finds it to 0.01 Hz.
FREQUENCY=997.3
LEVEL=-10
HEADER=elapsed_s,time,frequency_hz,frequency_ppm,left_rms_dbfs,right_rms_dbfs,left_vrms,right_vrms,thdn_db,thd_db,status

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

# whole FILE: every line after the header has the header's 11 fields and a
# status, the first field counting up in steps of INTERVAL.
whole() {
    awk -F, -v step="$2" 'NR == 1 { next }
        { n++; d = $1 - n * step; if (d < 0) d = -d
          if (NF != 11 || d > 0.0005 || $11 !~ /^(ok|no_signal|overload)$/) { print "broken row " NR ": " $0; bad = 1 } }
        END { exit bad }' "$1"
}

if [ "${1:-}" = --on-server ]; then
    program=$2 work=$4
    pactl set-sink-volume soundlab_null 100%
    # The tone, from another process, for as long as the logs below take.
    "$program" --measure-distortion "$work/player.csv" --frequency $FREQUENCY --level $LEVEL --seconds 600 \
        2>"$work/player.log" &
    player=$!
    trap 'kill $player 2>/dev/null; wait $player 2>/dev/null' EXIT
    tries=0
    until pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "soundlab"'; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { echo "the tone did not start:"; cat "$work/player.log"; exit 1; }
        sleep 0.05
    done

    # Logged for 6 s every half second: 12 rows. A null sink's monitor may
    # stay silent for up to 2 s after a stream starts; the last rows have
    # the tone whatever the start.
    t0=$(now)
    status=0
    "$program" --log "$work/log.csv" --interval 0.5 --duration 6 2>"$work/err" || status=$?
    echo "log of 6 s: exit $status after $(within "$t0" "$(now)" 100): $(cat "$work/err")"
    cat "$work/log.csv"
    check "the log exits 0" "$status"
    [ "$(head -n 1 "$work/log.csv")" = "$HEADER" ]; check "header line" $?
    [ "$(wc -l <"$work/log.csv")" -eq 13 ]; check "12 rows for 6 s every 0.5 s" $?
    whole "$work/log.csv" 0.5; check "every row whole, 0.5 s apart" $?
    awk -F, 'NR > 1 && $2 !~ /^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9][0-9][0-9]Z$/ {
        bad = 1 } END { exit bad }' "$work/log.csv"
    check "the time in ISO 8601 UTC" $?
    awk -F, -v f=$FREQUENCY -v l=$LEVEL 'NR > 9 { n++; d = $3 - f; if (d < 0) d = -d; p = $4 < 0 ? -$4 : $4
            dl = $5 - l; if (dl < 0) dl = -dl
            if ($11 != "ok" || d > 0.01 || p > 10 || dl > 0.1 || $9 > -70) { print "off: " $0; bad = 1 } }
        END { exit bad || n != 4 }' "$work/log.csv"
    check "the last 4 rows: ok, frequency within 0.01 Hz and 10 ppm of $FREQUENCY, $LEVEL dBFS, THD+N under -70 dB" $?

    # Ended by a signal, no duration: rows are on the disk while it runs,
    # and the file ends on a whole row. (A background job of a script
    # ignores SIGINT; env gives the program the default back, as a
    # terminal's Ctrl-C would find it.)
    for sig in INT TERM HUP; do
        rm -f "$work/sig.csv"
        env --default-signal=INT "$program" --log "$work/sig.csv" --interval 0.25 2>"$work/err" &
        pid=$!
        tries=0
        until { [ -f "$work/sig.csv" ] && [ "$(wc -l <"$work/sig.csv")" -ge 5 ]; } || [ $tries -gt 200 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        rows=$(($(wc -l <"$work/sig.csv") - 1))
        [ "$rows" -ge 4 ]; check "SIG$sig: rows are in the file while the log runs ($rows)" $?
        # The log plays nothing: the one stream of the program's on a sink
        # is the player's.
        streams=$(pactl list sink-inputs | grep -c 'application.process.binary = "soundlab"')
        [ "$streams" -eq 1 ]; check "SIG$sig: the log plays nothing ($streams streams of soundlab)" $?
        kill -"$sig" $pid
        status=0
        wait $pid || status=$?
        echo "SIG$sig: exit $status: $(cat "$work/err")"
        [ "$status" -eq 0 ] && grep -q "stopped by SIG$sig after" "$work/err"
        check "SIG$sig ends the log with status 0 and says so" $?
        whole "$work/sig.csv" 0.25; check "SIG$sig leaves every row whole" $?
        [ "$(wc -l <"$work/sig.csv")" -gt "$rows" ]; check "SIG$sig keeps the rows written" $?
    done

    # A log already there is continued, its rows kept.
    before=$(wc -l <"$work/log.csv")
    status=0
    "$program" --log "$work/log.csv" --interval 1 --duration 2 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] && [ "$(wc -l <"$work/log.csv")" -eq $((before + 2)) ] &&
        [ "$(grep -c "^elapsed_s" "$work/log.csv")" -eq 1 ]
    check "a log already there gets 2 more rows and no second header" $?

    # A size limit of 512 bytes, as a full disk: said once, exit 5, the rows
    # before it whole. (SIGXFSZ would end the program before it can say so.
    # The sound server's client library says on its own that it could not
    # size its shared memory under the limit, and goes on without.)
    status=0
    (
        trap '' XFSZ
        ulimit -f 1
        exec "$program" --log "$work/full.csv" --interval 0.25 --duration 20
    ) 2>"$work/err" || status=$?
    echo "size limit: exit $status: $(cat "$work/err")"
    [ "$status" -eq 5 ]; check "a full disk exits 5" $?
    [ "$(grep -c "cannot write" "$work/err")" -eq 1 ] && grep -q "full.csv" "$work/err"
    check "a full disk is said once, naming the file" $?
    rows=$(($(wc -l <"$work/full.csv") - 1))
    [ "$rows" -ge 2 ] && [ "$(wc -c <"$work/full.csv")" -le 512 ] && whole "$work/full.csv" 0.25
    check "a full disk keeps the $rows whole rows before it" $?
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d /tmp/soundlab-cli-log-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

out=$("$program" --help) && echo "$out" | grep -q -- "--log FILE" && echo "$out" | grep -q -- "--interval S"
check "--help tells of --log" $?
# Bad options: exit 2 naming the option, before any sound.
for args in "--log" "--log $work/a.csv --interval 0.1" "--log $work/a.csv --duration 1 --interval 2" \
    "--interval 1" "--log $work/a.csv --level -6" "--log $work/a.csv --output x"; do
    status=0
    # shellcheck disable=SC2086 # the words of one case
    PULSE_SERVER="unix:$work/no-socket" "$program" $args 2>"$work/err" || status=$?
    opt=$(echo "$args" | awk '{ print $NF ~ /^--/ ? $NF : $(NF - 1) }')
    [ "$status" -eq 2 ] && grep -q -- "$opt" "$work/err"; check "'$args' exits 2 naming $opt" $?
done
[ ! -e "$work/a.csv" ]; check "bad options leave no file" $?
# A file that cannot be a log: exit 5 naming it, before any sound; one that
# holds something else stays as it was.
echo "my notes" >"$work/notes.txt"
for path in "$work/no/such/folder/log.csv" "$work/notes.txt" "$work"; do
    status=0
    PULSE_SERVER="unix:$work/no-socket" "$program" --log "$path" 2>"$work/err" || status=$?
    [ "$status" -eq 5 ] && grep -q "$path" "$work/err"; check "--log $path exits 5 naming it" $?
done
[ "$(cat "$work/notes.txt")" = "my notes" ]; check "a file that is no log is left as it was" $?
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --log "$work/x.csv" 2>"$work/err" || status=$?
[ "$status" -eq 3 ] && grep -q "no sound server" "$work/err"; check "no server exits 3 and says so" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "" "$work" || status=$?
check "the logs on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
