#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The octave bands on the command line (--measure-octave) without a display:
# its bad options, a bad microphone calibration and no sound server; then,
# on a private sound server, what the generator (--generate) plays into the
# default null sink, measured from its monitor by a second process: a sine
# in its third-octave band within 0.1 dB and 25 dB above its neighbours,
# in dBV and dB SPL with the calibrations kept, A-weighted by the standard's
# amount, 6 dB lower through a microphone calibration of +6 dB; pink noise level from band to band; and SIGINT
# ending a long measurement with what it measured written.
#   cli_octave.sh PROGRAM
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

# The level_dbfs of the band labelled $2 in the CSV $1.
band() { awk -F, -v b="$2" '$1 == b { print $5; found = 1 } END { exit !found }' "$1"; }

# Plays $@ with the generator until stop_generator; waits until it plays.
start_generator() {
    env --default-signal=INT "$program" --generate "$@" 2>"$work/gen.log" &
    gen=$!
    tries=0
    until pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "soundlab"'; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { echo "the generator did not start:"; cat "$work/gen.log"; exit 1; }
        sleep 0.05
    done
    # A null sink's monitor takes a moment to bring what starts playing.
    sleep 0.5
}
stop_generator() {
    kill -INT $gen 2>/dev/null
    wait $gen 2>/dev/null
    tries=0
    while pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "soundlab"'; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || break
        sleep 0.05
    done
}

if [ "${1:-}" = --on-server ]; then
    program=$2 work=$4
    pactl set-sink-volume soundlab_null 100%
    trap 'kill $gen 2>/dev/null; wait $gen 2>/dev/null' EXIT

    # Calibrated input, 2 V RMS at full scale, and an SPL calibration that
    # took a tone of -20 dBFS for 94 dB SPL.
    mkdir -p "$XDG_CONFIG_HOME/soundlab"
    printf '[calibration]\ninput_48000=2\n[microphone]\nspl_48000=94,-20,0\n' \
        >"$XDG_CONFIG_HOME/soundlab/soundlab.ini"
    start_generator sine --frequency 1000 --level -20
    status=0
    "$program" --measure-octave "$work/sine.csv" --duration 3 >"$work/out" 2>"$work/err" || status=$?
    check "a sine's bands exit 0" "$status"
    printf '20 6\n20000 6\n' >"$work/mic.txt"
    status=0
    "$program" --measure-octave "$work/mic.csv" --duration 3 --mic-calibration "$work/mic.txt" 2>"$work/err" ||
        status=$?
    check "the bands through a microphone's calibration exit 0" "$status"
    stop_generator
    cat "$work/sine.csv" "$work/out"
    db=$(band "$work/sine.csv" 1k)
    near "${db:-0}" -20 0.1; check "the 1 kHz sine reads $db dBFS in its band, within 0.1 dB of -20" $?
    for next in 800 1.25k; do
        beside=$(band "$work/sine.csv" $next)
        awk -v a="${beside:-0}" 'BEGIN { exit !(a < -45) }'
        check "its neighbour $next reads $beside dBFS, 25 dB lower or more" $?
    done
    dbv=$(awk -F, '$1 == "1k" { print $6 }' "$work/sine.csv")
    near "${dbv:-0}" -13.98 0.1; check "in volts it reads $dbv dBV, -20 dBFS at 2 V full scale" $?
    spl=$(awk -F, '$1 == "1k" { print $7 }' "$work/sine.csv")
    near "${spl:-0}" 94 0.1; check "and $spl dB SPL through the SPL calibration kept" $?
    grep -q "^Leq (Z) -20.0[0-9] dBFS, 9[34].[0-9][0-9] dB SPL over 2.[7-9] s, 34 bands of 1/3 octave from 10 to 20k Hz$" \
        "$work/out"
    check "it prints the overall Leq" $?
    corrected=$(band "$work/mic.csv" 1k)
    near "${corrected:-0}" -26 0.1; check "through +6 dB of the microphone it reads $corrected dBFS" $?

    start_generator sine --frequency 100 --level -20
    status=0
    "$program" --measure-octave "$work/a.csv" --duration 3 --weighting A --bands-per-octave 1 2>"$work/err" ||
        status=$?
    stop_generator
    check "octaves A-weighted exit 0" "$status"
    db=$(band "$work/a.csv" 125)
    # A at 100 Hz: -19.1 dB (IEC 61672-1).
    near "${db:-0}" -39.1 0.15; check "100 Hz A-weighted reads $db dBFS in the 125 Hz octave, -20 - 19.1" $?

    start_generator pink --level -20
    status=0
    "$program" --measure-octave "$work/pink.csv" --duration 8 2>"$work/err" || status=$?
    stop_generator
    check "pink noise's bands exit 0" "$status"
    # Over the 7.5 s measured a band's level spreads by 4.3 dB / sqrt(bandwidth
    # x time): 0.23 dB for the 200 Hz band, less above, so 1 dB is more than
    # four spreads; white noise would rise 19 dB from 200 Hz to 16 kHz.
    awk -F, 'NR > 1 && $2 >= 199 && $2 <= 16500 { v[n++] = $5; s += $5 }
        END { m = s / n; for (i = 0; i < n; i++) if (v[i] - m > 1 || m - v[i] > 1) exit 1; exit !(n == 20) }' \
        "$work/pink.csv"
    check "pink noise reads level within 1 dB in every third octave from 200 Hz to 16 kHz" $?

    env --default-signal=INT "$program" --measure-octave "$work/long.csv" --duration 60 2>"$work/long.err" &
    long=$!
    sleep 3
    kill -INT $long
    status=0
    wait $long || status=$?
    check "SIGINT ends a long measurement with exit 0" "$status"
    grep -q "stopped by SIGINT" "$work/long.err"; check "it says SIGINT stopped it" $?
    [ "$(wc -l <"$work/long.csv")" -eq 35 ]; check "and writes every band it measured" $?
    # Nothing played meanwhile: the monitor held digital silence, which has
    # no level in dB and is said so, never written as a number.
    [ "$(awk -F, 'NR > 1 && $5 == "silent"' "$work/long.csv" | wc -l)" -eq 34 ] && ! grep -q inf "$work/long.csv"
    check "digital silence reads silent in every band, no -inf" $?
    trap - EXIT
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
printf 'frequency dB\n1000 oops\n' >"$work/bad.txt"

# Each bad use: its arguments and words of its message; exit 2.
while IFS='|' read -r args words; do
    status=0
    # shellcheck disable=SC2086
    "$program" $args 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -q -- "$words" "$work/err"; check "$args: exit 2 saying '$words'" $?
done <<EOF2
--measure-octave $work/o.csv --bands-per-octave 2|none of 1, 3, 6 and 12
--measure-octave $work/o.csv --weighting B|none of A, C and Z
--measure-octave $work/o.csv --level -20|does not go with --measure-octave
--measure-octave $work/o.csv --duration 1|shorter than one transform
--measure-octave $work/o.csv --frequency 100|goes with
--weighting A|needs --measure-octave FILE
--measure-octave $work/o.csv --mic-calibration $work/bad.txt|is no microphone calibration
--measure-octave $work/o.csv --mic-calibration $work/none.txt|is no microphone calibration
EOF2
[ ! -e "$work/o.csv" ]; check "a bad use writes no file" $?

status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-octave "$work/o.csv" 2>"$work/err" || status=$?
[ "$status" -eq 3 ] && grep -q "no sound server" "$work/err"; check "no server exits 3 and says so" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "" "$work" || status=$?
check "the runs on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
