# shellcheck shell=sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Set-up shared by the scripts that run the built program on a virtual display
# (tools/measure.sh, tools/screenshot.sh, tests/app/smoke.sh,
# tests/app/shutdown.sh, tests/app/program_e2e.sh) and by the checkers that
# go over the project's files (tools/check-format.sh, tools/check-scripts.sh).
# Sourced, not run:
#
#   . "$(dirname "$0")/lib.sh"                 from tools/
#   . "$(dirname "$0")/../../tools/lib.sh"     from tests/app/
#
# It sets root to the project's folder, found upwards from the sourcing
# script's own folder, and offers:
#
#   project_files       prints the project's files, relative to root, one a
#                       line, sorted; the same list with or without git
#   build_program       configures the build folder (SOUNDLAB_BUILD_DIR, or
#                       build/), builds the program there quietly and sets
#                       build to that folder
#   enter_scratch NAME  makes a scratch folder /tmp/soundlab-NAME-XXXXXX,
#                       removed when the script ends, sets work to it and
#                       goes there; the program started from here shows real
#                       windows (QT_QPA_PLATFORM=xcb, whatever platform the
#                       in-process tests use) and keeps its runtime files there
#   join_accessibility  programs started from here join the accessibility bus
#                       (which tools/a11y-bus.sh brings up), so that they can
#                       be driven by their controls' names (tools/ui_action.py)

root=$(cd "$(dirname "$0")" && until [ -f tools/lib.sh ]; do
    [ "$PWD" != / ] || exit 1
    cd ..
done && pwd) || {
    echo "$0: the project's folder (with tools/lib.sh) is not above $(dirname "$0")" >&2
    exit 2
}

project_files() {
    # Found in the tree rather than asked of git, which a fresh machine or an
    # unpacked source tree may lack. Left out: the repository's own folder
    # and the build folders (build*/ at the top, and any other folder CMake
    # has configured), whose generated sources are not the project's.
    (cd "$root" && find . \( -name .git -o -type d \( -path './build*' -o -exec test -f '{}/CMakeCache.txt' ';' \) \) \
        -prune -o -type f -print) | sed 's|^\./||' | LC_ALL=C sort
}

build_program() {
    build=${SOUNDLAB_BUILD_DIR:-$root/build}
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j2 --target soundlab >/dev/null
}

enter_scratch() {
    work=$(mktemp -d "/tmp/soundlab-$1-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
    # Settings of its own, so that a run starts from the program's defaults
    # and leaves the user's settings alone.
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config"
}

join_accessibility() {
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
}
