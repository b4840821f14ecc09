# shellcheck shell=sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The checks shared by the command line's scripted tests (cli_measure.sh,
# cli_devices.sh). Sourced, not run: . "$here/cli_checks.sh"
#
#   check NAME STATUS       counts a pass (STATUS 0) or says NAME FAILED
#   now                     the time in seconds, for within
#   within T0 T1 [LIMIT]    prints T1 - T0; with LIMIT, fails unless below it
#   value FILE QUANTITY     the value of one row of a quantity,value CSV
#   near X Y TOLERANCE      succeeds when X and Y are within TOLERANCE
#   add_counts FILE         adds the passes and failures a server-side run
#                           left in FILE ("passes failures")
# and, on a private sound server (tools/private-pulse.sh):
#   use_source NAME         makes NAME the default source, waiting until it is
#   dut_chain               a second null sink, dut_out, whose monitor becomes
#                           the default source, for a device under test from
#                           soundlab_null's monitor into it; both at full volume
#   wait_dut LOG            waits until the device under test plays into the
#                           server; else prints LOG and exits

failures=0
passes=0
check() {
    if [ "$2" -eq 0 ]; then passes=$((passes + 1)); else
        echo "FAILED: $1"
        failures=$((failures + 1))
    fi
}
now() { date +%s.%N; }
within() { awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN { printf "%.2f s", b - a; exit !(b - a < l) }'; }
value() { awk -F, -v q="$2" '$1 == q { print $2; found = 1 } END { exit !found }' "$1"; }
near() { awk -v x="$1" -v y="$2" -v t="$3" 'BEGIN { d = x - y; if (d < 0) d = -d; exit !(d <= t) }'; }
add_counts() {
    [ -f "$1" ] || return 0
    read -r p f <"$1"
    passes=$((passes + p))
    failures=$((failures + f))
}
use_source() {
    tries=0
    until pactl info 2>/dev/null | grep -q "^Default Source: $1$"; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { echo "$1 did not become the default source"; exit 1; }
        pactl set-default-source "$1"
        sleep 0.05
    done
}
dut_chain() {
    pactl load-module module-null-sink sink_name=dut_out rate=48000 \
        sink_properties=device.description=DUT-Out >/dev/null
    pactl set-sink-volume soundlab_null 100%
    pactl set-sink-volume dut_out 100%
    use_source dut_out.monitor
}
wait_dut() {
    tries=0
    until pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "dut_nonlinear"'; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { echo "the device under test did not start:"; cat "$1"; exit 1; }
        sleep 0.05
    done
}
