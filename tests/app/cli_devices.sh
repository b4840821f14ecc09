#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line's choice of devices, rate and resolution, on a private
# sound server beside its default null sink: two null sinks in 32-bit float
# at 96000 and then 192000 Hz, with a device under test between them
# (tests/app/dut_nonlinear.cpp in float, adding a second harmonic 130 dB
# under the tone) from the first one's monitor into the second. The program
# plays on the first and captures the second's monitor, both chosen by name
# and neither the default: the harmonic comes back where the analysis puts
# it, in float and in 24 bits; straight through, THD+N is the test tone's
# dither in 16 and 24 bits; the response is flat up to 0.45 of the
# rate; a tone played or captured on the wrong side
# does not come back; the list names the devices with their own rate and
# format; a name that is not there is refused naming those that are; and the
# input pulled out during a measurement is said, with its exit code, at once.
#   cli_devices.sh PROGRAM DUT
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# y = x + a x^2 on a tone of peak A = 10^(LEVEL / 20) (float's full scale is
# 1.0) gives H2 = a A / 2 against the fundamental: -130.1 dB at -6 dBFS.
DUT_A=1.25e-6
LEVEL=-6
# Not a whole fraction of the rates, so that the rounding of 24-bit capture
# (undithered, in the server) does not repeat with the tone and land on its
# harmonics.
FREQUENCY=997
# What the harmonic may be off by: in float, the analysis's own 0.1 dB and
# the noise in its bin, far under it. In 24 bits the harmonic (-136 dBFS)
# lies 2.5 dB above one step of 24 bits, and the server's own conversion of
# its float sink to 24-bit samples moves it by up to 1 dB (PulseAudio reads
# it 1 dB low, PipeWire within 0.2 dB): that is what 24 bits allow here.
TOLERANCE_DB=0.5
TOLERANCE_S24_DB=1.5

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

if [ "${1:-}" = --on-server ]; then
    program=$2 dut=$3 work=$4
    # load_pair RATE: the two float sinks at RATE, not the default ones.
    load_pair() {
        play_module=$(pactl load-module module-null-sink sink_name=lab_play format=float32le rate="$1" \
            channels=2 sink_properties=device.description=Lab-Play) || exit 1
        back_module=$(pactl load-module module-null-sink sink_name=lab_back format=float32le rate="$1" \
            channels=2 sink_properties=device.description=Lab-Back) || exit 1
        pactl set-sink-volume lab_play 100%
        pactl set-sink-volume lab_back 100%
        # The PulseAudio daemon renders an idle null sink ahead in large
        # blocks, and its monitor hands them on at once: the device under
        # test would get the tone in bursts and run dry between them. A muted
        # loop keeps the sink the program plays on in small blocks, set up
        # while the sink is suspended so that the first large block is
        # dropped, as the daemon's own sink is kept (tools/pulseaudio-server.sh).
        [ "${SOUNDLAB_SOUND_SERVER:-pulseaudio}" = pulseaudio ] || return 0
        pactl suspend-sink lab_play 1
        pactl load-module module-loopback source=lab_play.monitor sink=lab_play latency_msec=20 \
            source_dont_move=true sink_dont_move=true >/dev/null
        tries=0
        until loop=$(pactl list short sink-inputs | awk '$2 == sink && $4 == "module-loopback.c" { print $1 }' \
            sink="$(pactl list short sinks | awk '$2 == "lab_play" { print $1 }')") && [ -n "$loop" ]; do
            tries=$((tries + 1))
            [ $tries -le 200 ] || { echo "lab_play's loop did not start"; exit 1; }
            sleep 0.05
        done
        pactl set-sink-input-mute "$loop" 1
        pactl suspend-sink lab_play 0
    }
    unload_pair() {
        pactl unload-module "$play_module" 2>/dev/null
        pactl unload-module "$back_module" 2>/dev/null
    }
    start_dut() { # start_dut RATE
        DUT_RATE=$1 DUT_FORMAT=float32 "$dut" lab_play.monitor lab_back $DUT_A 0 </dev/null 2>"$work/dut.log" &
        dut_pid=$!
        wait_dut "$work/dut.log"
    }
    stop_dut() {
        kill -TERM "$dut_pid" 2>/dev/null || true
        wait "$dut_pid" 2>/dev/null || true
    }
    dut_pid=
    trap 'stop_dut' EXIT
    # measure ARG...: the program's distortion measurement into
    # $work/out.csv (stderr in $work/err, exit code in $status); a run that
    # a busy machine broke is repeated, twice at most (as in cli_measure.sh).
    measure() {
        for attempt in 1 2 3; do
            status=0
            rm -f "$work/out.csv"
            "$program" --measure-distortion "$work/out.csv" --frequency $FREQUENCY --level $LEVEL "$@" \
                2>"$work/err" || status=$?
            if ! { [ "$status" -eq 3 ] && grep -q "came back with a gap" "$work/err"; } &&
                ! { [ "$status" -eq 4 ] && grep -q "came back broken" "$work/err"; }; then break; fi
            echo "attempt $attempt: the machine was too busy to play without gaps:"
            cat "$work/err"
        done
    }
    exp_h2=$(awk -v L=$LEVEL -v a=$DUT_A 'BEGIN { printf "%.3f", 20 * log(a * 10 ^ (L / 20) / 2) / log(10) }')
    echo "expected: H2 $exp_h2 dB"

    for rate in 96000 192000; do
        load_pair $rate
        start_dut $rate
        if [ $rate -eq 96000 ]; then
            "$program" --list-devices >"$work/list" 2>"$work/err"
            check "--list-devices exits 0" $?
            cat "$work/list"
            awk -F'\t' '$1 == "input" && $2 == "lab_back.monitor" && $3 == "Monitor of Lab-Back" && $4 == 2 &&
                $5 ~ /96000/ && $5 ~ /192000/ && $6 ~ /f32/ && $7 == "96000 Hz f32" { found = 1 }
                END { exit !found }' "$work/list"
            check "--list-devices lists the float input with its own rate and format" $?
            awk -F'\t' '$1 == "output" && $2 == "lab_play" { o = NR } $1 == "input" { i = NR }
                END { exit !(o > i) }' "$work/list"
            check "--list-devices lists the inputs before the outputs" $?
        fi
        for format in f32 s24; do
            [ $rate -eq 192000 ] && [ $format = s24 ] && continue
            measure --rate $rate --format $format --output lab_play --input lab_back.monitor
            echo "$rate Hz $format through the device under test: exit $status"
            cat "$work/err"
            check "$rate Hz $format exits 0" "$status"
            [ "$status" -eq 0 ] || continue
            h2=$(value "$work/out.csv" h2_db) || h2=0
            tolerance=$TOLERANCE_DB
            [ $format = s24 ] && tolerance=$TOLERANCE_S24_DB
            near "$h2" "$exp_h2" $tolerance
            check "$rate Hz $format: h2_db $h2 near $exp_h2" $?
            dbfs=$(value "$work/out.csv" fundamental_dbfs) || dbfs=0
            near "$dbfs" $LEVEL 0.05
            check "$rate Hz $format: fundamental_dbfs $dbfs near $LEVEL" $?
            hz=$(value "$work/out.csv" fundamental_hz) || hz=0
            near "$hz" $FREQUENCY 0.01
            check "$rate Hz $format: fundamental_hz $hz within 0.01 Hz" $?
        done
        # The response straight through the float sink and its monitor, on
        # the right channel, up to 0.45 of the rate: flat within 0.1 dB and
        # 1 degree.
        top=$((rate * 45 / 100))
        status=0
        "$program" --measure-response "$work/response.csv" --rate $rate --format f32 --output lab_play \
            --input lab_play.monitor --channel right --to $top >"$work/out" 2>"$work/err" || status=$?
        echo "$rate Hz response: exit $status: $(cat "$work/out" "$work/err")"
        check "$rate Hz response exits 0" "$status"
        awk -F, -v top=$top 'NR > 1 { m = $2 < 0 ? -$2 : $2; p = $3 < 0 ? -$3 : $3; if (m > mm) mm = m
                if (p > pp) pp = p; last = $1 }
            END { printf "to %s Hz, within %.4f dB and %.3f degrees\n", last, mm, pp
                exit !(last + 0 == top && mm <= 0.1 && pp <= 1) }' "$work/response.csv"
        check "$rate Hz response flat to $top Hz" $?
        [ $rate -eq 96000 ] || { stop_dut; unload_pair; continue; }

        # Straight through the float sink and its monitor, in 16 and 24 bits:
        # THD+N is the test tone's own dither, 0.5 step RMS of the resolution
        # (rounding 1/12 step squared and the dither 1/6), over the whole band.
        for format in s16 s24; do
            full=32767
            [ $format = s24 ] && full=8388607
            exp_thdn=$(awk -v L=$LEVEL -v f=$full 'BEGIN {
                printf "%.2f", 20 * log(0.5 / (f * 10 ^ (L / 20) / sqrt(2))) / log(10) }')
            measure --rate $rate --format $format --output lab_play --input lab_play.monitor --seconds 1.5
            thdn=$(value "$work/out.csv" thdn_db) || thdn=0
            near "$thdn" "$exp_thdn" 0.3
            check "$format straight through: thdn_db $thdn near the dither's $exp_thdn (exit $status)" $?
        done

        # The wrong side: the default input hears nothing of the chosen
        # output, the chosen input nothing of the default output.
        measure --rate $rate --format f32 --output lab_play --seconds 1.5
        [ "$status" -eq 4 ] && grep -q "no tone came back" "$work/err"
        check "played on the chosen output, the default input hears no tone (exit $status)" $?
        measure --rate $rate --format f32 --input lab_back.monitor --seconds 1.5
        [ "$status" -eq 4 ] && grep -q "no tone came back" "$work/err"
        check "played on the default output, the chosen input hears no tone (exit $status)" $?

        status=0
        "$program" --measure-distortion "$work/out.csv" --input lab_nothing --rate $rate 2>"$work/err" || status=$?
        cat "$work/err"
        [ "$status" -eq 2 ] && grep -q 'no input named "lab_nothing"' "$work/err" &&
            grep -q "lab_back.monitor" "$work/err"
        check "an input that is not there: exit 2 ($status), naming those there are" $?

        # Pulled out: the input's sink goes away 2 s into a long measurement.
        status=0
        "$program" --measure-distortion "$work/out.csv" --seconds 600 --rate $rate --format f32 \
            --output lab_play --input lab_back.monitor 2>"$work/err" &
        run=$!
        sleep 2
        t0=$(now)
        pactl unload-module "$back_module"
        wait $run || status=$?
        t1=$(now)
        echo "input pulled out: exit $status after $(within "$t0" "$t1" 100): $(cat "$work/err")"
        [ "$status" -eq 4 ] && grep -q "lab_back.monitor was disconnected" "$work/err"
        check "an input pulled out during the measurement: exit 4, said" $?
        within "$t0" "$t1" 3 >/dev/null
        check "an input pulled out ends the measurement within 3 s" $?
        [ ! -e "$work/out.csv" ] || [ ! -s "$work/out.csv" ]
        check "an input pulled out leaves no result" $?
        stop_dut
        unload_pair
    done
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$1
dut=$2
work=$(mktemp -d /tmp/soundlab-cli-devices-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "$dut" "$work" || status=$?
check "the measurements on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
