#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line without a display: usage and version, a bad option, a
# file that cannot be written, no sound server (no socket, and a socket that
# never answers); then, on a private sound server, a measurement through a
# device under test with a known nonlinearity (tests/app/dut_nonlinear.cpp,
# from the default sink's monitor into a second null sink whose monitor is the
# default source), checked against the analytic harmonics and level, and
# the failures when the tone does not come back or overloads the input; a
# frequency response straight through the null sink and its monitor, and
# one through a known filter in a process between two null sinks; signals
# during a measurement, and printed lines that cannot be written.
#   cli_measure.sh PROGRAM DUT
# SOUNDLAB_SOUND_SERVER chooses the kind of server (see tools/private-pulse.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# The device under test: y = x + a x^2 + b x^3 on a tone of peak A (fraction
# of full scale) gives H2 = a A^2 / 2 and H3 = b A^3 / 4 against a fundamental
# of A + 3 b A^3 / 4. At -10 dBFS these are -36.2 dB and -42.7 dB: far above
# the chain's noise (16-bit steps, about -100 dBFS), so the analysis's own
# 0.1 dB is what the result can be off by; 0.2 dB leaves room for the
# averaging over windows and still fails a coefficient 5 % off.
DUT_A=0.1
DUT_B=0.3
FREQUENCY=1500
LEVEL=-10
TOLERANCE_DB=0.2

# shellcheck source=tests/app/cli_checks.sh
. "$here/cli_checks.sh"

if [ "${1:-}" = --on-server ]; then
    # Run by tools/private-pulse.sh below: PULSE_SERVER leads to the private server.
    program=$2 dut=$3 work=$4
    dut_chain

    # start_dut [B0 B1 B2 A1 A2]: the device under test between the two
    # null sinks, with its nonlinearity, and the filter when given.
    start_dut() {
        DUT_GAP_EVERY="$gap_every" "$dut" soundlab_null.monitor dut_out $DUT_A $DUT_B "$@" </dev/null \
            2>"$work/dut.log" &
        dut_pid=$!
        wait_dut "$work/dut.log"
    }
    stop_dut() {
        kill -TERM "$dut_pid" 2>/dev/null || true
        wait "$dut_pid" 2>/dev/null || true
    }
    trap stop_dut EXIT
    # measure ARG...: runs the program (stderr in $work/err, exit code in
    # $status, seconds in $took). A busy machine can starve the program's
    # playback for a moment; the program then measures again, and after five
    # gaps gives up with exit code 3. That says nothing of what is tested
    # here, so such a run is repeated, twice at most.
    measure() {
        for attempt in 1 2 3; do
            t0=$(now)
            status=0
            "$program" "$@" 2>"$work/err" || status=$?
            took=$(within "$t0" "$(now)" 100)
            if ! { [ "$status" -eq 3 ] && grep -q "came back with a gap" "$work/err"; } &&
                ! { [ "$status" -eq 4 ] && grep -q "came back broken" "$work/err"; }; then break; fi
            echo "attempt $attempt: the machine was too busy to play without gaps:"
            cat "$work/err"
        done
    }

    gap_every=
    start_dut
    # Calibrated input: 2 V RMS at full scale.
    mkdir -p "$XDG_CONFIG_HOME/soundlab"
    printf '[calibration]\ninput_48000=2\n' >"$XDG_CONFIG_HOME/soundlab/soundlab.ini"
    measure --measure-distortion "$work/dut.csv" --frequency $FREQUENCY --level $LEVEL --seconds 2
    echo "measurement through the DUT: exit $status after $took"
    cat "$work/err"
    check "measurement exits 0" "$status"
    if [ "$status" -eq 0 ]; then
        cat "$work/dut.csv"
        head -n 1 "$work/dut.csv" | grep -q '^quantity,value' ; check "header line" $?
        read -r exp_dbfs exp_h2 exp_h3 exp_thd <<EOF
$(awk -v L=$LEVEL -v a=$DUT_A -v b=$DUT_B 'BEGIN {
            A = 10 ^ (L / 20) * 32767 / 32768; f = A + 0.75 * b * A ^ 3
            printf "%.4f %.4f %.4f %.4f", 20 * log(f) / log(10), 20 * log(a * A ^ 2 / 2 / f) / log(10),
                   20 * log(b * A ^ 3 / 4 / f) / log(10), sqrt((a * A ^ 2 / 2) ^ 2 + (b * A ^ 3 / 4) ^ 2) / f * 100 }')
EOF
        echo "expected: fundamental $exp_dbfs dBFS, H2 $exp_h2 dB, H3 $exp_h3 dB, THD $exp_thd %"
        hz=$(value "$work/dut.csv" fundamental_hz) || hz=0
        near "$hz" $FREQUENCY 0.05; check "fundamental_hz $hz near $FREQUENCY" $?
        dbfs=$(value "$work/dut.csv" fundamental_dbfs) || dbfs=0
        near "$dbfs" "$exp_dbfs" 0.1; check "fundamental_dbfs $dbfs near $exp_dbfs" $?
        h2=$(value "$work/dut.csv" h2_db) || h2=0
        near "$h2" "$exp_h2" $TOLERANCE_DB; check "h2_db $h2 near $exp_h2" $?
        h3=$(value "$work/dut.csv" h3_db) || h3=0
        near "$h3" "$exp_h3" $TOLERANCE_DB; check "h3_db $h3 near $exp_h3" $?
        thd=$(value "$work/dut.csv" thd_percent) || thd=0
        near "$thd" "$exp_thd" "$(awk -v t="$exp_thd" 'BEGIN { print t * 0.03 }')"; check "thd_percent $thd near $exp_thd" $?
        for q in thd_db thdn_db snr_db sinad_db h4_db h5_db h6_db h7_db h8_db h9_db noise_dbfs noise_468_dbfs \
            snr_468_db; do
            value "$work/dut.csv" $q >/dev/null; check "row $q" $?
        done
        # The chain's noise is its 16-bit steps', flat: A-weighted over
        # 20 Hz to 20 kHz it reads lower, so the tone stands higher over it.
        snr=$(value "$work/dut.csv" snr_db) || snr=0
        snr_a=$(value "$work/dut.csv" snr_a_db) || snr_a=0
        awk -v a="$snr_a" -v s="$snr" 'BEGIN { exit !(a > s + 1 && a < s + 10) }'
        check "snr_a_db $snr_a above snr_db $snr" $?
        [ "$(value "$work/dut.csv" noise_band_high_hz)" = 20000 ]; check "the noise's band is stated" $?
        # The input's calibration turns the fundamental into volts.
        volts=$(value "$work/dut.csv" fundamental_vrms) || volts=0
        near "$volts" "$(awk -v d="$dbfs" 'BEGIN { print 2 * 10 ^ (d / 20) }')" 0.001
        check "fundamental_vrms $volts is 2 V at full scale" $?
    fi

    # The circuit's output falls silent for 2.6 ms every 1.6 s, on a 50 Hz
    # tone, where a gap shorter than a quarter period passes the watch on the
    # tone's level during capture: measured between the gaps, the figures are
    # the circuit's as without them (read through, the SNR was 15 dB and the
    # fundamental 0.25 Hz off).
    stop_dut
    gap_every=1.6
    start_dut
    measure --measure-distortion "$work/gaps.csv" --frequency 50 --level $LEVEL --seconds 4
    echo "gaps of 2.6 ms: exit $status after $took: $(cat "$work/err")"
    check "with gaps the measurement exits 0" "$status"
    grep -q "measured between" "$work/err"; check "the gaps are found and said" $?
    if [ "$status" -eq 0 ]; then
        snr=$(value "$work/gaps.csv" snr_db) || snr=0
        awk -v s="$snr" 'BEGIN { exit !(s > 60) }'; check "snr_db $snr between the gaps is over 60" $?
        h2=$(value "$work/gaps.csv" h2_db) || h2=0
        near "$h2" "$exp_h2" $TOLERANCE_DB; check "h2_db $h2 between the gaps near $exp_h2" $?
        hz=$(value "$work/gaps.csv" fundamental_hz) || hz=0
        near "$hz" 50 0.01; check "fundamental_hz $hz between the gaps near 50" $?
    fi
    # Every 0.4 s: no 1.37 s window fits between, and there is no result.
    stop_dut
    gap_every=0.4
    start_dut
    status=0
    "$program" --measure-distortion "$work/broken.csv" --frequency 50 --level $LEVEL --seconds 2 \
        2>"$work/err" || status=$?
    echo "gaps every 0.4 s: exit $status: $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q "came back broken" "$work/err"; check "gaps too close exit 4 and say so" $?
    [ ! -e "$work/broken.csv" ]; check "no file is left when gaps leave nothing to measure" $?
    stop_dut
    gap_every=
    start_dut

    # Overloaded: at 0 dBFS the circuit's output clips.
    measure --measure-distortion "$work/overload.csv" --frequency $FREQUENCY --level 0 --seconds 1.5
    echo "overload: exit $status after $took: $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q overload "$work/err"; check "overload exits 4 and says so" $?
    [ ! -e "$work/overload.csv" ]; check "no file is left after an overload" $?

    # Nothing comes back: the circuit is off. A file that was there stays as it was.
    stop_dut
    echo old >"$work/kept.csv"
    t0=$(now)
    status=0
    "$program" --measure-distortion "$work/kept.csv" --seconds 1.5 2>"$work/err" || status=$?
    t1=$(now)
    echo "no signal: exit $status after $(within "$t0" "$t1" 100): $(cat "$work/err")"
    [ "$status" -eq 4 ] && grep -q "no tone came back" "$work/err"; check "no signal exits 4 and says so" $?
    within "$t0" "$t1" 12 >/dev/null; check "no signal is reported within 12 s" $?
    [ "$(cat "$work/kept.csv")" = old ]; check "a failed measurement leaves the file alone" $?

    # The frequency response straight from the null sink's monitor: the
    # server mixes at 48000 Hz, the stream's own rate, at unity volume, so
    # the samples come back unchanged and only the analysis's own error is
    # left (0.05 dB and 0.5 degrees against an exact delay). A stretch lost
    # to a busy machine would cost far more than the 0.1 dB and 1 degree
    # allowed here, which keep a margin for the pipeline's dither.
    use_source soundlab_null.monitor
    t0=$(now)
    status=0
    "$program" --measure-response "$work/response.csv" >"$work/out" 2>"$work/err" || status=$?
    echo "response: exit $status after $(within "$t0" "$(now)" 100): $(cat "$work/out" "$work/err")"
    check "response measurement exits 0" "$status"
    grep -q "^latency: .* ms" "$work/out"; check "the latency is printed" $?
    # The path cannot answer before it is played into.
    grep -Eq "^latency: [0-9.]+ ms \([0-9.]+ samples" "$work/out"; check "the latency is not negative" $?
    grep -Eq "^signal-to-noise ratio: (> )?[0-9.]+ dB" "$work/out"; check "the signal-to-noise ratio is printed" $?
    head -n 1 "$work/response.csv" | grep -q '^frequency_hz,magnitude_db,phase_deg,h2_db,h3_db$'
    check "response header line" $?
    awk -F, 'NR > 1 { n++; m = $2 < 0 ? -$2 : $2; p = $3 < 0 ? -$3 : $3
                     if (m > 0.1 || p > 1) { print "not flat at " $1 " Hz: " $2 " dB " $3 " deg"; bad = 1 } }
             NR == 2 && $1 != "20.000" { print "first row at " $1; bad = 1 }
             END { print n " rows, last at " $1 " Hz"; exit bad || n < 100 || $1 != "20000.000" }' \
        "$work/response.csv"
    check "the response has 100 rows or more from 20 Hz to 20 kHz, flat within 0.1 dB and 1 degree" $?

    # A known filter in a process between two null sinks: the device under
    # test low-passes its left channel (a 1 kHz Butterworth biquad) and
    # passes the right one straight; measured left over right, its own
    # latency cancels and what is left is the biquad's analytic response,
    # within 0.1 dB and 1 degree wherever it is above -40 dB.
    read -r b0 b1 b2 a1 a2 <<EOF
$(awk 'BEGIN { pi = atan2(0, -1); w = 2 * pi * 1000 / 48000; al = sin(w) / (2 / sqrt(2)); a0 = 1 + al
        printf "%.17g %.17g %.17g %.17g %.17g", (1 - cos(w)) / 2 / a0, (1 - cos(w)) / a0, (1 - cos(w)) / 2 / a0,
               -2 * cos(w) / a0, (1 - al) / a0 }')
EOF
    # The PulseAudio daemon renders a null sink ahead by as much as its
    # streams allow and rewinds to mix in a new one, and the sink's monitor
    # hands on the rendered audio at once: the filter's output would come
    # back early and in pieces mixed twice. A muted loop keeps dut_out in
    # small blocks, as the daemon's own sink is kept (tools/pulseaudio-server.sh).
    if [ "${SOUNDLAB_SOUND_SERVER:-pulseaudio}" = pulseaudio ]; then
        pactl load-module module-loopback source=dut_out.monitor sink=dut_out latency_msec=20 \
            source_dont_move=true sink_dont_move=true >/dev/null
        tries=0
        until loop=$(pactl list short sink-inputs | awk '$2 == sink && $4 == "module-loopback.c" { print $1 }' \
            sink="$(pactl list short sinks | awk '$2 == "dut_out" { print $1 }')") && [ -n "$loop" ]; do
            tries=$((tries + 1))
            [ $tries -le 200 ] || { echo "dut_out's loop did not start"; exit 1; }
            sleep 0.05
        done
        pactl set-sink-input-mute "$loop" 1
    fi
    # The default source moves first: PulseAudio moves a recording that was
    # opened on the default source along with it, and the filter would then
    # hear its own output.
    use_source dut_out.monitor
    DUT_A=0
    DUT_B=0
    start_dut "$b0" "$b1" "$b2" "$a1" "$a2"
    # PulseAudio keeps a null sink's monitor silent for up to 2 s after a new
    # stream starts into it: a sweep played into that moment does not come
    # back (exit 4), and the measurement is made again.
    # The filter says on its log when it drops what piled up on its way in
    # while its sink would not take audio: a sweep that was under way then
    # came back cut, and the measurement is made again too.
    # biquad_read: whether filter.csv reads as the biquad within 0.1 dB and
    # 1 degree wherever it is above -40 dB (and says how far off).
    biquad_read() {
        awk -F, -v b0="$b0" -v b1="$b1" -v b2="$b2" -v a1="$a1" -v a2="$a2" '
            NR > 1 {
                pi = atan2(0, -1); w = 2 * pi * $1 / 48000
                nr = b0 + b1 * cos(w) + b2 * cos(2 * w); ni = -b1 * sin(w) - b2 * sin(2 * w)
                dr = 1 + a1 * cos(w) + a2 * cos(2 * w); di = -a1 * sin(w) - a2 * sin(2 * w)
                db = 10 * log((nr * nr + ni * ni) / (dr * dr + di * di)) / log(10)
                deg = (atan2(ni, nr) - atan2(di, dr)) * 180 / pi
                while (deg > 180) deg -= 360
                while (deg < -180) deg += 360
                if (db < -40) next
                n++; dm = $2 - db; dp = $3 - deg
                if (dm < 0) dm = -dm
                if (dp < 0) dp = -dp
                if (dp > 180) dp = 360 - dp
                if (dm > worstm) worstm = dm
                if (dp > worstp) worstp = dp
            }
            END { printf "%d rows above -40 dB: worst %.3f dB, %.3f deg\n", n, worstm, worstp
                  exit n < 50 || worstm > 0.1 || worstp > 1 }' "$work/filter.csv"
    }
    # A sweep that a busy machine starved on its way through the filter reads
    # off too; it is measured again as well, the attempt said.
    for attempt in 1 2 3 4; do
        status=0
        drops=$(grep -c "dropped" "$work/dut.log" || true)
        "$program" --measure-response "$work/filter.csv" --reference right >"$work/out" 2>"$work/err" || status=$?
        echo "filter, attempt $attempt: exit $status: $(cat "$work/out" "$work/err")"
        [ "$status" -eq 4 ] || [ "$(grep -c "dropped" "$work/dut.log" || true)" != "$drops" ] ||
            { [ "$status" -eq 0 ] && ! biquad_read; } || break
    done
    check "the filter's response measurement exits 0" "$status"
    biquad_read
    check "the filter reads as its biquad within 0.1 dB and 1 degree above -40 dB" $?
    stop_dut

    # Ended by a signal while it measures: a file it made for the result is
    # gone, one that was there stays as it was, and the status is the
    # signal's. (A background job of a script ignores SIGINT; env gives the
    # program the default back, as a terminal's Ctrl-C would find it.)
    for signal in TERM:15 INT:2 HUP:1; do
        sig=${signal%:*}
        for kind in new old; do
            rm -f "$work/sig.csv"
            [ $kind = new ] || echo keep >"$work/sig.csv"
            env --default-signal=INT "$program" --measure-distortion "$work/sig.csv" --seconds 600 \
                2>"$work/err" &
            pid=$!
            sleep 1.5
            kill -"$sig" $pid
            status=0
            wait $pid || status=$?
            want=$((128 + ${signal#*:}))
            [ "$status" -eq "$want" ]; check "SIG$sig ends a measurement with status $want ($status)" $?
            if [ $kind = new ]; then
                [ ! -e "$work/sig.csv" ]; check "SIG$sig leaves no result file it made" $?
            else
                [ "$(cat "$work/sig.csv")" = keep ]; check "SIG$sig keeps the file that was there" $?
            fi
        done
    done
    # Printed lines that cannot be written are an error, said, not a result
    # (the sweep straight through the null sink and its monitor).
    use_source soundlab_null.monitor
    status=0
    "$program" --measure-response "$work/full.csv" >/dev/full 2>"$work/err" || status=$?
    [ "$status" -eq 5 ] && grep -q "cannot write the printed lines" "$work/err"
    check "printed lines into a full disk exit 5 ($status)" $?
    echo "$passes $failures" >"$work/counts"
    exit 0
fi

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dut=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d /tmp/soundlab-cli-XXXXXX)
trap 'rm -rf "$work"' EXIT
# No display: the command line needs none.
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

out=$("$program" --help) && echo "$out" | grep -q -- "--measure-distortion FILE" &&
    echo "$out" | grep -q -- "--measure-response FILE"
check "--help prints the usage and exits 0" $?
out=$("$program" --version) && echo "$out" | grep -Eq "^soundlab [0-9]+\.[0-9]+\.[0-9]+$"
check "--version prints the version and exits 0 ($out)" $?
status=0
"$program" --measure-distortion "$work/x.csv" --frequency abc 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q -- "--frequency" "$work/err"; check "a bad value exits 2 naming the option" $?
status=0
"$program" --bogus 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q -- "--bogus" "$work/err"; check "an unknown option exits 2 naming it" $?
# Without a display: an argument that is no option of ours is refused rather
# than taken as the window's.
status=0
"$program" -v 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q -- "unknown option -v" "$work/err"; check "-v exits 2 naming it" $?
status=0
"$program" --measure-distortion "$work/x.csv" --frequency 440 --frequency 880 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q -- "--frequency given twice" "$work/err"; check "an option given twice exits 2" $?

# The file is checked before any sound: no server is needed to find it unwritable.
t0=$(now)
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-distortion "$work/no/such/folder/x.csv" \
    2>"$work/err" || status=$?
t1=$(now)
echo "unwritable file: exit $status after $(within "$t0" "$t1" 100): $(cat "$work/err")"
[ "$status" -eq 5 ] && grep -q "no/such/folder/x.csv" "$work/err"; check "an unwritable file exits 5 naming it" $?
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-response "$work/no/such/folder/r.csv" \
    2>"$work/err" || status=$?
[ "$status" -eq 5 ] && grep -q "no/such/folder/r.csv" "$work/err"
check "an unwritable response file exits 5 naming it" $?

# No server: no socket at all, then a socket that takes the connection and
# never answers.
t0=$(now)
status=0
PULSE_SERVER="unix:$work/no-socket" "$program" --measure-distortion "$work/x.csv" 2>"$work/err" || status=$?
t1=$(now)
echo "no socket: exit $status after $(within "$t0" "$t1" 100): $(cat "$work/err")"
[ "$status" -eq 3 ] && grep -q "no sound server" "$work/err"; check "no server exits 3 and says so" $?
within "$t0" "$t1" 5 >/dev/null; check "no server is reported within 5 s" $?
[ ! -e "$work/x.csv" ]; check "no file is left without a server" $?

/usr/bin/python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
open(sys.argv[1] + ".ready", "w").close()
time.sleep(60)' "$work/mute-socket" &
mute=$!
tries=0
until [ -e "$work/mute-socket.ready" ] || [ $tries -gt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
t0=$(now)
status=0
PULSE_SERVER="unix:$work/mute-socket" "$program" --measure-distortion "$work/x.csv" 2>"$work/err" || status=$?
t1=$(now)
kill $mute 2>/dev/null || true
wait $mute 2>/dev/null || true
echo "silent server: exit $status after $(within "$t0" "$t1" 100): $(cat "$work/err")"
[ "$status" -eq 3 ]; check "a server that never answers exits 3" $?
within "$t0" "$t1" 8 >/dev/null; check "a server that never answers is given up within 8 s" $?

status=0
"$root/tools/private-pulse.sh" "$0" --on-server "$program" "$dut" "$work" || status=$?
check "the measurements on the private server ran" "$status"
add_counts "$work/counts"
echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
