#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file of the project differs from what clang-format makes of
# it with the project's .clang-format; names the files. With --fix, formats
# them in place instead.
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fix" ]; then
    git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format -i
    exit 0
fi
bad=$(git ls-files '*.h' '*.cpp' | while IFS= read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "  $f"
done)
if [ -n "$bad" ]; then
    echo "not formatted with the project's .clang-format (run tools/check-format.sh --fix):" >&2
    echo "$bad" >&2
    exit 1
fi
echo "all $(git ls-files '*.h' '*.cpp' | wc -l) C++ files formatted"
