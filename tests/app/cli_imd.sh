#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The intermodulation measurement of the command line, on a private sound
# server: SMPTE and CCIF through a device under test with a known
# nonlinearity (tests/app/dut_nonlinear.cpp, from the default sink's monitor
# into a second null sink whose monitor is the default source), checked
# against the products of y = x + a x^2 + b x^3 expanded for the two tones;
# an input driven into full scale, the tones not coming back, and bad
# options.
#   cli_imd.sh PROGRAM DUT
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# The device under test. At -6 dBFS the products lie near -40 to -60 dB, far
# above the chain's 16-bit noise (a product's lobe holds some -125 dB of it),
# so the analysis's own accuracy is what the result can be off by.
DUT_A=0.02
DUT_B=0.1
LEVEL=-6
TOLERANCE_DB=0.3

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

# expected STANDARD RATIO: the analytic figures as "imd_percent d2_db d3_db
# product_db...", the products in the order of the CSV's rows. The sum of
# two sines of peaks A1 and A2 through the polynomial: f2 -+ f1 at a A1 A2,
# f2 -+ 2 f1 and 2 f1 - f2 at 3/4 b A1^2 A2, 2 f2 - f1 at 3/4 b A1 A2^2,
# f2 -+ 3 f1 at none; each tone at A + b (3/4 A^3 + 3/2 A B^2) with B the
# other's peak. The tones play at 32767 of the analysis's 32768 steps.
expected() {
    awk -v s="$1" -v r="$2" -v L=$LEVEL -v a=$DUT_A -v b=$DUT_B '
    function db(x) { return 20 * log(x) / log(10) }
    BEGIN {
        P = 10 ^ (L / 20) * 32767 / 32768; A2 = P / (1 + r); A1 = P - A2
        T1 = A1 + b * (0.75 * A1 ^ 3 + 1.5 * A1 * A2 ^ 2); T2 = A2 + b * (0.75 * A2 ^ 3 + 1.5 * A1 ^ 2 * A2)
        p1 = a * A1 * A2; p2 = 0.75 * b * A1 ^ 2 * A2; p3 = 0.75 * b * A1 * A2 ^ 2
        if (s == "smpte") {
            ref = T2
            printf "%.6f %.4f %.4f %.4f %.4f %.4f %.4f", 100 * sqrt(2 * p1 ^ 2 + 2 * p2 ^ 2) / ref,
                db(sqrt(2) * p1 / ref), db(sqrt(2) * p2 / ref), db(p1 / ref), db(p1 / ref), db(p2 / ref), db(p2 / ref)
        } else {
            ref = T1 + T2
            printf "%.6f %.4f %.4f %.4f %.4f %.4f", 100 * sqrt(p1 ^ 2 + p2 ^ 2 + p3 ^ 2) / ref,
                db(p1 / ref), db(sqrt(p2 ^ 2 + p3 ^ 2) / ref), db(p1 / ref), db(p2 / ref), db(p3 / ref)
        }
    }'
}

if [ "${1:-}" = --on-server ]; then
    # Run by tools/private-pulse.sh below: PULSE_SERVER leads to the private server.
    program=$2 dut=$3 work=$4
    dut_chain
    "$dut" soundlab_null.monitor dut_out $DUT_A $DUT_B </dev/null 2>"$work/dut.log" &
    dut_pid=$!
    wait_dut "$work/dut.log"
    stop_dut() {
        kill -TERM "$dut_pid" 2>/dev/null || true
        wait "$dut_pid" 2>/dev/null || true
    }
    trap stop_dut EXIT
    # measure ARG...: runs the program (stderr in $work/err, exit code in
    # $status); a run that a busy machine starved into gaps is repeated,
    # twice at most.
    measure() {
        for attempt in 1 2 3; do
            status=0
            "$program" "$@" 2>"$work/err" || status=$?
            if ! { [ "$status" -eq 3 ] && grep -q "came back with a gap" "$work/err"; }; then break; fi
            echo "attempt $attempt: the machine was too busy to play without gaps:"
            cat "$work/err"
        done
    }

    # The standard, f1, f2, the ratio, and the product rows of the CSV in
    # the order expected() gives them.
    for setup in "smpte 60 7000 4 f2-f1 f2+f1 f2-2f1 f2+2f1" "ccif 19000 20000 1 f2-f1 2f1-f2 2f2-f1" \
        "smpte 250 8000 2 f2-f1 f2+f1 f2-2f1 f2+2f1" "ccif 13000 14500 1.5 f2-f1 2f1-f2 2f2-f1"; do
        # shellcheck disable=SC2086
        set -- $setup
        standard=$1 f1=$2 f2=$3 ratio=$4
        shift 4
        products=$*
        name="$standard $f1/$f2 Hz $ratio:1"
        csv="$work/imd-$standard-$f1.csv"
        measure --measure-imd "$csv" --standard "$standard" --f1 "$f1" --f2 "$f2" --ratio "$ratio" --level $LEVEL
        echo "$name through the DUT: exit $status $(cat "$work/err")"
        check "$name exits 0" "$status"
        [ "$status" -eq 0 ] || continue
        cat "$csv"
        head -n 1 "$csv" | grep -q '^quantity,value$'; check "$name: header line" $?
        [ "$(value "$csv" standard)" = "$standard" ]; check "$name: the standard named" $?
        near "$(value "$csv" f1_hz)" "$f1" 0.001; check "$name: f1_hz" $?
        near "$(value "$csv" f2_hz)" "$f2" 0.001; check "$name: f2_hz" $?
        near "$(value "$csv" ratio)" "$ratio" 0.000001; check "$name: ratio" $?
        # shellcheck disable=SC2046
        set -- $(expected "$standard" "$ratio")
        exp_percent=$1 exp_d2=$2 exp_d3=$3
        shift 3
        echo "expected: imd $exp_percent %, d2 $exp_d2 dB, d3 $exp_d3 dB, products $*"
        percent=$(value "$csv" imd_percent) || percent=0
        near "$percent" "$exp_percent" "$(awk -v t="$exp_percent" 'BEGIN { print t * 0.035 }')"
        check "$name: imd_percent $percent near $exp_percent" $?
        db=$(value "$csv" imd_db) || db=0
        near "$db" "$(awk -v p="$exp_percent" 'BEGIN { print 20 * log(p / 100) / log(10) }')" $TOLERANCE_DB
        check "$name: imd_db $db" $?
        d2=$(value "$csv" d2_db) || d2=0
        near "$d2" "$exp_d2" $TOLERANCE_DB; check "$name: d2_db $d2 near $exp_d2" $?
        d3=$(value "$csv" d3_db) || d3=0
        near "$d3" "$exp_d3" $TOLERANCE_DB; check "$name: d3_db $d3 near $exp_d3" $?
        for product in $products; do
            got=$(value "$csv" "${product}_db") || got=0
            near "$got" "$1" $TOLERANCE_DB; check "$name: ${product}_db $got near $1" $?
            shift
        done
        if [ "$standard" = smpte ]; then
            # The cubic makes no f2 -+ 3 f1: those read the noise, far below.
            for product in f2-3f1 f2+3f1; do
                got=$(value "$csv" "${product}_db" | tr -d '<') || got=0
                awk -v g="$got" 'BEGIN { exit !(g < -90) }'; check "$name: ${product}_db $got is noise" $?
            done
        fi
    done

    # At 0 dBFS the circuit's own distortion drives the input into full scale.
    measure --measure-imd "$work/loud.csv" --level 0
    echo "at 0 dBFS: exit $status $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q "overloaded" "$work/err"; check "an overloaded input exits 4 and says so" $?
    [ ! -s "$work/loud.csv" ]; check "no result is written from an overloaded input" $?

    # Nothing comes back: the tones play into a sink nobody listens to.
    stop_dut
    measure --measure-imd "$work/none.csv"
    echo "no device under test: exit $status $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q "did not both come back" "$work/err"
    check "no tones back exits 4 and says so" $?
    [ ! -s "$work/none.csv" ]; check "no result is written without the tones" $?
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dut=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d /tmp/soundlab-imd-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

"$program" --help | grep -q -- "--measure-imd FILE"; check "--help names --measure-imd" $?
# Bad options are refused before any sound, naming the option.
for bad in "--standard din:--standard" "--f1 2500:--f1 and --f2" "--ratio 0:--ratio" "--f2 abc:--f2"; do
    args=${bad%%:*} option=${bad#*:}
    status=0
    # shellcheck disable=SC2086
    PULSE_SERVER="unix:$work/no-socket" "$program" --measure-imd "$work/x.csv" $args 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -q -- "$option" "$work/err"; check "$args exits 2 naming $option ($status)" $?
done
[ ! -e "$work/x.csv" ]; check "no file is made for bad options" $?
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-imd "$work/x.csv" 2>"$work/err" || status=$?
[ "$status" -eq 3 ] && grep -q "no sound server" "$work/err"; check "no server exits 3" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "$dut" "$work" || status=$?
check "the measurements on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
