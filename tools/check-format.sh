#!/bin/sh
# Fails when a C++ file of the project differs from what clang-format makes of
# it with the project's .clang-format; names the files. With --fix, formats
# them in place instead.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i $files
    exit 0
fi
bad=""
for f in $files; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        bad="$bad $f"
    fi
done
if [ -n "$bad" ]; then
    echo "not formatted with the project's .clang-format (run tools/check-format.sh --fix):" >&2
    for f in $bad; do echo "  $f" >&2; done
    exit 1
fi
echo "all $(echo $files | wc -w) C++ files formatted"
