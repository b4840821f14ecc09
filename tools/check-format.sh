#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file of the project differs from what clang-format makes of
# it with the project's .clang-format; names the files. Fails too when it
# finds no C++ file at all (a check over no files would pass whatever they
# hold). With --fix, formats them in place instead.
set -eu
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "$0: clang-format is not installed (tools/install-deps.sh --test installs it)" >&2
    exit 1
fi
files=$(project_files | grep -E '\.(h|cpp)$' || true)
if [ -z "$files" ]; then
    echo "$0: found no C++ files under $root" >&2
    exit 1
fi
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | while IFS= read -r f; do clang-format -i "$f"; done
    exit 0
fi
bad=$(echo "$files" | while IFS= read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "  $f"
done)
if [ -n "$bad" ]; then
    echo "not formatted with the project's .clang-format (run tools/check-format.sh --fix):" >&2
    echo "$bad" >&2
    exit 1
fi
echo "all $(echo "$files" | wc -l) C++ files formatted"
