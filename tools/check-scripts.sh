#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs shellcheck over every shell script of the project (the files ending in
# .sh and those starting with a sh or bash line), following the files they
# source; fails, naming the faults, if any script has one, and when it finds
# no script at all (a check over no files would pass whatever they hold).
set -eu
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"
if ! command -v shellcheck >/dev/null 2>&1; then
    echo "$0: shellcheck is not installed (tools/install-deps.sh --test installs it)" >&2
    exit 1
fi
scripts=$(project_files | while IFS= read -r f; do
    case $f in
    *.sh) echo "$f" ;;
    *) if head -n 1 "$f" | grep -Eq '^#!(/usr)?/bin/(env )?(ba)?sh'; then echo "$f"; fi ;;
    esac
done)
if [ -z "$scripts" ]; then
    echo "$0: found no shell scripts under $root" >&2
    exit 1
fi
# One name a line; no script has a blank in its name.
# shellcheck disable=SC2086
shellcheck -x $scripts
echo "$(echo "$scripts" | wc -l) shell scripts pass shellcheck"
