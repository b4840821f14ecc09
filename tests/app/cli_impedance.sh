#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `--measure-impedance` on a private sound server, through a device under
# test that gives the right channel the left one through the divider of a
# reference resistor and a woofer's electrical model
# (tests/app/dut_nonlinear.cpp with DUT_DIVIDER): the curve against the
# model's analytic impedance, the printed parameters against the model's, the
# .zma rows, and the joined-inputs calibration kept; the options'
# faults without a server.
#   cli_impedance.sh PROGRAM DUT
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# The model in the device under test: Re 3.2 ohm, Le 0.27 mH, fs 42.7 Hz,
# Qms 5.11, Res 39.4 ohm (so Qes = Qms Re / Res), behind 10 ohms.
REFERENCE=10

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

# worst FILE.csv: the largest error of |Z| (per cent) and of the phase
# (degrees) against the model, at the frequency the bilinear transform maps
# each row's to.
worst() {
    awk -F, 'NR > 1 {
        pi = atan2(0, -1); rate = 48000; f = $1
        fw = rate / pi * sin(pi * f / rate) / cos(pi * f / rate)
        x = fw / 42.7 - 42.7 / fw; q = 5.11; d = 1 + q * q * x * x
        zr = 3.2 + 39.4 / d; zi = 2 * pi * fw * 0.27e-3 - 39.4 * q * x / d
        m = sqrt(zr * zr + zi * zi); p = atan2(zi, zr) * 180 / pi
        e = ($2 / m - 1) * 100; if (e < 0) e = -e
        g = $3 - p; if (g < 0) g = -g
        if (e > we) we = e; if (g > wg) wg = g; n++
    } END { printf "%.3f %.3f %d", we, wg, n }' "$1"
}
# param NAME FILE: the value printed on a "NAME value unit" line.
param() { awk -v n="$1" '$1 == n { print $2; found = 1 } END { exit !found }' "$2"; }

if [ "${1:-}" = --on-server ]; then
    program=$2 dut=$3 work=$4
    dut_chain
    # start_dut R: the device under test behind a reference of R ohms; with
    # 0 the right input reads what the left does, as if both were joined.
    start_dut() {
        DUT_DIVIDER=$1 DUT_FORMAT=float32 "$dut" soundlab_null.monitor dut_out 0 0 </dev/null 2>"$work/dut.log" &
        dut_pid=$!
        wait_dut "$work/dut.log"
    }
    dut_pid=
    # The stream of a device under test ended may stay listed a moment
    # after its process: until it is gone, the next one's start cannot be
    # told from it, and a measurement would begin before the new one plays.
    stop_dut() {
        [ -n "$dut_pid" ] || return 0
        kill -TERM "$dut_pid" 2>/dev/null || true
        wait "$dut_pid" 2>/dev/null || true
        dut_pid=
        tries=0
        while pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "dut_nonlinear"'; do
            tries=$((tries + 1))
            [ $tries -le 200 ] || { echo "the device under test's stream stayed after it ended"; exit 1; }
            sleep 0.05
        done
    }
    trap stop_dut EXIT
    mkdir -p "$XDG_CONFIG_HOME/soundlab"

    start_dut $REFERENCE
    status=0
    "$program" --measure-impedance "$work/z.csv" --reference-ohms $REFERENCE >"$work/out" 2>"$work/err" || status=$?
    echo "impedance: exit $status"
    cat "$work/err" "$work/out"
    check "the impedance measurement exits 0" "$status"
    head -n 1 "$work/z.csv" | grep -qx 'frequency_hz,ohms,phase_deg'; check "header line" $?
    read -r we wg n <<EOF2
$(worst "$work/z.csv")
EOF2
    echo "worst: |Z| $we %, phase $wg degrees over $n points"
    [ "$n" -ge 500 ]; check "a point every 1/48 octave from 10 Hz to 20 kHz" $?
    near "$we" 0 1; check "|Z| within 1 % of the model ($we %)" $?
    near "$wg" 0 1; check "the phase within 1 degree of the model ($wg)" $?
    grep -q "no joined-inputs calibration" "$work/err"; check "the missing calibration is said" $?
    # Each parameter, its value in the model and the share it may be off by.
    while read -r name expected share; do
        v=$(param "$name" "$work/out") || v=0
        near "$v" "$expected" "$(awk -v e="$expected" -v r="$share" 'BEGIN { print e * r }')"
        check "$name $v near $expected" $?
    done <<EOF2
fs 42.7 0.005
Re 3.2 0.01
Qms 5.11 0.02
Qes 0.41503 0.02
Qts 0.38380 0.02
EOF2
    v=$(param Le "$work/out") || v=0
    near "$v" 0.27 0.01; check "Le $v mH near 0.27" $?

    status=0
    "$program" --measure-impedance "$work/z.zma" --reference-ohms $REFERENCE >/dev/null 2>"$work/err" || status=$?
    check "the .zma measurement exits 0" "$status"
    awk 'NF != 3 || $1 + 0 <= 0 { bad = 1 } END { exit bad || NR < 500 }' "$work/z.zma"
    check ".zma: rows of three numbers without a header" $?

    # Both inputs joined: both read alike, 0 dB and 0 degrees apart, and the
    # calibration is kept for the rate. (That a kept calibration is taken
    # out of later curves is held in-process, test_impedance_curve.cpp: on
    # PipeWire a device under test started again right after another one
    # may pass a sweep cut, which no calibration is at fault for.)
    stop_dut
    start_dut 0
    status=0
    "$program" --measure-impedance "$work/joined.csv" --calibrate joined >"$work/out" 2>"$work/err" || status=$?
    cat "$work/err" "$work/out"
    check "the joined calibration exits 0" "$status"
    grep -q "joined-inputs calibration kept for 48000 Hz" "$work/out"; check "it says it kept it" $?
    grep -q "^joined_48000=" "$XDG_CONFIG_HOME/soundlab/soundlab.ini"; check "the settings hold it" $?
    awk -F, 'NR > 1 { d = $2; if (d < 0) d = -d; g = $3; if (g < 0) g = -g; if (d > 0.01 || g > 0.1) bad = 1; n++ }
        END { exit bad || n < 500 }' "$work/joined.csv"
    check "the joined inputs read 0 dB and 0 degrees apart at every point" $?
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$1 dut=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The calibrations go into settings of the test's own.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

status=0
"$program" --measure-impedance "$work/z.csv" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q "needs --reference-ohms" "$work/err"; check "no reference resistor: exit 2" $?
status=0
"$program" --measure-impedance "$work/z.csv" --reference-ohms 0.5 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q "outside 1 to 10000" "$work/err"; check "a reference out of range: exit 2" $?
status=0
"$program" --measure-impedance "$work/z.csv" --reference-ohms 10 --channel right 2>"$work/err" || status=$?
[ "$status" -eq 2 ]; check "--channel with the impedance: exit 2" $?
status=0
"$program" --measure-response "$work/z.csv" --reference-ohms 10 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q "goes with --measure-impedance" "$work/err"; check "--reference-ohms alone: exit 2" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "$dut" "$work" || status=$?
check "the measurements on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
