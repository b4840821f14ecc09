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
