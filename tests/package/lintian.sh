#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a built tree (cpack -G DEB) and checks it with
# lintian: fails on any error or warning lintian finds (among them a missing
# copyright file, changelog or manual page, and a bad maintainer address), and
# on any of its hardening tags, including those it only reports as
# information (bindnow, fortify); prints everything lintian says.
#   lintian.sh BUILD_FOLDER
# tools/test.sh runs it on the plain build once that is built: cpack builds
# whatever of the tree is out of date first.
set -eu
build=$(cd "$1" && pwd)
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/../../tools/lib.sh"
enter_scratch package
for program in cpack lintian; do
    if ! command -v $program >/dev/null 2>&1; then
        echo "$program is not installed (tools/install-deps.sh --test installs it)"
        exit 1
    fi
done
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1; then
    echo "cpack failed:"
    cat cpack.log
    exit 1
fi
set -- "$work"/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "cpack made no package, or more than one:" "$@"
    exit 1
fi
echo "package: $(basename "$1")"
status=0
lintian --display-info --fail-on error,warning "$1" >lintian.log 2>&1 || status=$?
cat lintian.log
if [ $status -ne 0 ]; then
    echo "lintian found errors or warnings, or failed (status $status)"
    exit 1
fi
if grep -q "^[A-Z]: [^ ]*: hardening-" lintian.log; then
    echo "the program lacks some of Debian's hardening"
    exit 1
fi
echo "1 passed, 0 failed"
