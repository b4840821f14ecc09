#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The distortion sweeps of the command line without a display: bad options
# and a file that cannot be written; then, on a private sound server, both
# sweeps through a device under test with a known nonlinearity
# (tests/app/dut_nonlinear.cpp between two null sinks, as in cli_measure.sh),
# each step's H2 and H3 checked against the analytic values, the 1 % THD+N
# level against the one solved from the transfer, the input overloading
# near full scale ending the sweep there, the power into a load with and
# without the output's calibration, and the failures when nothing comes back
# or the first step overloads. Each full sweep's time is printed.
#   cli_thd_sweep.sh PROGRAM DUT
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# y = x + a x^2 + b x^3 on a tone of peak A gives H2 = a A^2 / 2 and
# H3 = b A^3 / 4 against a fundamental of A + 3 b A^3 / 4 (see cli_measure.sh).
# At -10 dBFS these are -36.2 dB and -42.7 dB, some 70 dB above each step's
# floor (16-bit steps, windows of 8192 samples and more): 0.2 dB is the
# analysis's own error with room to spare, and fails a coefficient 5 % off.
DUT_A=0.1
DUT_B=0.3
LEVEL=-10
TOLERANCE_DB=0.2

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

# expected_h LEVEL: "h2_db h3_db" of the device at a level (dBFS, 16-bit peak).
expected_h() {
    awk -v L="$1" -v a=$DUT_A -v b=$DUT_B 'BEGIN {
        A = 10 ^ (L / 20) * 32767 / 32768; f = A + 0.75 * b * A ^ 3
        printf "%.4f %.4f", 20 * log(a * A ^ 2 / 2 / f) / log(10), 20 * log(b * A ^ 3 / 4 / f) / log(10) }'
}

if [ "${1:-}" = --on-server ]; then
    program=$2 dut=$3 work=$4
    dut_chain
    start_dut() {
        "$dut" soundlab_null.monitor dut_out $DUT_A $DUT_B </dev/null 2>"$work/dut.log" &
        dut_pid=$!
        wait_dut "$work/dut.log"
    }
    stop_dut() {
        kill -TERM "$dut_pid" 2>/dev/null || true
        wait "$dut_pid" 2>/dev/null || true
    }
    trap stop_dut EXIT
    # sweep ARG...: runs the program (stdout in $work/out, stderr in
    # $work/err, exit code in $status, seconds in $took).
    sweep() {
        t0=$(now)
        status=0
        "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
        took=$(within "$t0" "$(now)" 100)
    }
    start_dut

    # THD against frequency, 31 steps of 1/3 octave from 20 Hz to 20 kHz.
    sweep --measure-thd-sweep "$work/sweep.csv" --level $LEVEL
    echo "THD against frequency: exit $status after $took: $(cat "$work/err")"
    cat "$work/sweep.csv"
    check "the frequency sweep exits 0" "$status"
    head -n 1 "$work/sweep.csv" | grep -q '^frequency_hz,thd_percent,thd_db,thdn_db,h2_db,h3_db,h4_db,h5_db,status$'
    check "the frequency sweep's header line" $?
    expected=$(expected_h $LEVEL)
    exp_h2=${expected% *} exp_h3=${expected#* }
    echo "expected: H2 $exp_h2 dB, H3 $exp_h3 dB"
    # H2 and H3 where they lie below half the rate (above 12 kHz and 8 kHz
    # the fields are empty), each step's status ok.
    awk -F, -v h2="$exp_h2" -v h3="$exp_h3" -v t=$TOLERANCE_DB '
        function off(x, y) { d = x - y; return d < 0 ? -d : d }
        NR > 1 {
            n++
            if ($9 != "ok") { print "status " $9 " at " $1 " Hz"; bad = 1 }
            if ($1 < 11900) {
                if ($5 == "" || off($5, h2) > t) { print "H2 " $5 " at " $1 " Hz"; bad = 1 }
                compared++
            } else if ($5 != "" || $2 != "") { print "a harmonic above half the rate at " $1 " Hz: " $0; bad = 1 }
            if ($1 < 7900 && ($6 == "" || off($6, h3) > t)) { print "H3 " $6 " at " $1 " Hz"; bad = 1 }
            if ($1 >= 8100 && $6 != "") { print "H3 above half the rate at " $1 " Hz: " $6; bad = 1 }
        }
        NR == 2 && $1 != "20.00" { print "first row at " $1; bad = 1 }
        END { print n " rows, " compared " with H2, last at " $1 " Hz"; exit bad || n != 31 || $1 != "20000.00" }' \
        "$work/sweep.csv"
    check "31 rows from 20 Hz to 20 kHz with H2 and H3 within $TOLERANCE_DB dB of the device's" $?

    # THD against level at 1 kHz: THD+N rises through 1 % where the
    # transfer's THD reaches it (the noise lies 20 dB below there), and the
    # circuit's output clips from about -2.8 dBFS on, which ends the sweep.
    onepct=$(awk -v a=$DUT_A -v b=$DUT_B 'BEGIN {
        lo = -40; hi = 0
        for (i = 0; i < 60; i++) { m = (lo + hi) / 2; A = 10 ^ (m / 20) * 32767 / 32768; f = A + 0.75 * b * A ^ 3
            t = sqrt((a * A ^ 2 / 2) ^ 2 + (b * A ^ 3 / 4) ^ 2) / f; if (t < 0.01) lo = m; else hi = m }
        printf "%.3f", lo }')
    sweep --measure-thd-level "$work/level.csv" --from-level -40 --step 1
    echo "THD against level: exit $status after $took: $(cat "$work/out" "$work/err")"
    cat "$work/level.csv"
    check "the level sweep exits 0" "$status"
    printed=$(sed -n 's/^1% THD+N level: \(-*[0-9.]*\) dBFS$/\1/p' "$work/out")
    near "${printed:-99}" "$onepct" $TOLERANCE_DB; check "the 1 % level ${printed:-none} near $onepct dBFS" $?
    grep -q "overloaded .* at -[0-9.]* dBFS: the sweep stopped there" "$work/err"
    check "the overload near full scale is said" $?
    awk -F, 'NR > 1 { n++; last = $9; lastlevel = $1; if ($9 == "overload" && $2 != "") bad = 1 }
             END { print n " rows, the last at " lastlevel " dBFS: " last
                   exit bad || last != "overload" || lastlevel < -4 || lastlevel > -1 }' "$work/level.csv"
    check "the level sweep's last row is the overload near -2.8 dBFS, without figures" $?
    # At -10 dBFS, as the frequency sweep: lower down the device's own
    # rounding to 16 bits adds harmonics of its own near -100 dBFS.
    level_row=$(awk -F, '$1 == "-10.00"' "$work/level.csv")
    expected=$(expected_h -10)
    near "$(echo "$level_row" | cut -d, -f5)" "${expected% *}" $TOLERANCE_DB &&
        near "$(echo "$level_row" | cut -d, -f6)" "${expected#* }" $TOLERANCE_DB
    check "at -10 dBFS H2 and H3 near $expected dB: $level_row" $?

    # A load without the output's calibration gives dBFS alone and says why;
    # with it, watts into the load.
    sweep --measure-thd-level - --from-level -20 --to-level -8 --step 2 --load-ohms 8
    echo "load, uncalibrated: exit $status: $(cat "$work/err")"
    check "the level sweep with a load exits 0" "$status"
    grep -q "needs the output calibrated" "$work/err"; check "an uncalibrated output is said" $?
    head -n 1 "$work/out" | grep -q '^level_dbfs,'; check "FILE - writes the rows to standard output" $?
    grep -q "^1% THD+N level: -[0-9.]* dBFS$" "$work/err"; check "with FILE - the 1 % line goes to stderr" $?
    mkdir -p "$XDG_CONFIG_HOME/soundlab"
    printf '[calibration]\noutput_48000=2\n' >"$XDG_CONFIG_HOME/soundlab/soundlab.ini"
    sweep --measure-thd-level "$work/load.csv" --from-level -20 --to-level -8 --step 2 --load-ohms 8
    echo "load, calibrated: exit $status: $(cat "$work/out" "$work/err")"
    watts=$(sed -n 's/^1% THD+N level: \(-*[0-9.]*\) dBFS (\([0-9.e+-]*\) W into 8 ohm)$/\1 \2/p' "$work/out")
    [ -n "$watts" ] && awk -v l="${watts% *}" -v w="${watts#* }" 'BEGIN {
        v = 2 * 10 ^ (l / 20); e = v * v / 8; d = w - e; if (d < 0) d = -d; exit !(d <= 0.002 * e + 0.0005) }'
    check "watts into 8 ohm from 2 V at full scale" $?
    rm -f "$XDG_CONFIG_HOME/soundlab/soundlab.ini"

    # The first step already overloads: nothing to write, exit 4.
    sweep --measure-thd-level "$work/over.csv" --from-level -1 --to-level 0
    echo "first step overloads: exit $status: $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q "overloaded .* first step" "$work/err"; check "an overload at once exits 4" $?
    [ ! -e "$work/over.csv" ]; check "no file is left after it" $?

    # Nothing comes back: the circuit is off. A file that was there stays.
    stop_dut
    echo old >"$work/kept.csv"
    sweep --measure-thd-sweep "$work/kept.csv" --from 1000 --to 4000
    echo "no signal: exit $status after $took: $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q "no tone came back" "$work/err"; check "no signal exits 4 and says so" $?
    within "$t0" "$(now)" 12 >/dev/null; check "no signal is reported within 12 s" $?
    [ "$(cat "$work/kept.csv")" = old ]; check "a failed sweep leaves the file alone" $?

    # The times of the full sweeps straight through the null sink: 31 steps
    # of 1/3 octave, and 61 steps of 1 dB (the last, at 0 dBFS, overloads).
    use_source soundlab_null.monitor
    sweep --measure-thd-sweep "$work/time1.csv"
    echo "time: 31 steps of 1/3 octave from 20 Hz to 20 kHz: $took (exit $status) $(cat "$work/err")"
    sweep --measure-thd-level "$work/time2.csv"
    echo "time: 61 steps of 1 dB from -60 to 0 dBFS: $took (exit $status) $(cat "$work/err")"
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dut=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d /tmp/soundlab-thd-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

out=$("$program" --help) && echo "$out" | grep -q -- "--measure-thd-sweep FILE" &&
    echo "$out" | grep -q -- "--measure-thd-level FILE"
check "--help names both sweeps" $?
# bad PIECE ARG...: exits 2 with PIECE in its message.
bad() {
    piece=$1
    shift
    status=0
    "$program" "$@" 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -q -- "$piece" "$work/err"; check "$* exits 2 naming $piece" $?
}
bad "--steps-per-octave: '4'" --measure-thd-sweep "$work/x.csv" --steps-per-octave 4
bad "--to-level" --measure-thd-level "$work/x.csv" --from-level -3 --to-level -10
bad "--load-ohms goes with" --measure-thd-sweep "$work/x.csv" --load-ohms 8
bad "--step: 'abc'" --measure-thd-level "$work/x.csv" --step abc
bad "--measure-thd-level needs" --measure-thd-level
[ ! -e "$work/x.csv" ]; check "no file is left by bad options" $?
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-thd-sweep "$work/no/such/folder/x.csv" \
    2>"$work/err" || status=$?
[ "$status" -eq 5 ] && grep -q "no/such/folder/x.csv" "$work/err"; check "an unwritable file exits 5 naming it" $?
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-thd-level "$work/x.csv" 2>"$work/err" || status=$?
[ "$status" -eq 3 ] && grep -q "no sound server" "$work/err"; check "no server exits 3 and says so" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "$dut" "$work" || status=$?
check "the sweeps on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
