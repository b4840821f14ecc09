#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program driven with seeded random actions (random_actions.py)
# under a virtual display, a private session bus with the accessibility bus,
# and a private sound server.
#   random_actions.sh PROGRAM [SECONDS]
# SOUNDLAB_RANDOM_SEED and SOUNDLAB_RANDOM_SECONDS replay a run.
set -eu
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seconds=${SOUNDLAB_RANDOM_SECONDS:-${2:-60}}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/soundlab-random-XXXXXX)
trap '[ -n "${SOUNDLAB_RANDOM_KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
export XDG_RUNTIME_DIR="$work"
# What the test command gives a sanitized program, for a run by hand; under
# ThreadSanitizer, Qt and the sound server's library are not instrumented.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$root/tools/tsan.supp}"
timeout -k 5 $((${seconds%.*} + 120)) dbus-run-session -- "$root/tools/virtual-display.sh" \
    "$root/tools/private-pulse.sh" "$root/tools/a11y-bus.sh" \
    /usr/bin/python3 "$here/random_actions.py" "$program" "$seconds"
