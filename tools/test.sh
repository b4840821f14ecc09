#!/usr/bin/env bash
# Installs what is missing, builds the lab with its tests and benchmarks and
# runs every test: once in a plain build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

echo "== formatting"
./tools/check-format.sh

JOBS=2
export QT_QPA_PLATFORM=offscreen

echo "== plain build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDLAB_TESTS=ON -DSOUNDLAB_BENCH=ON
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS")

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSOUNDLAB_TESTS=ON -DSOUNDLAB_SANITIZE=address,undefined
cmake --build build-asan -j"$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$JOBS")

echo "== ThreadSanitizer (threaded tests)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDLAB_TESTS=ON -DSOUNDLAB_SANITIZE=thread
cmake --build build-tsan -j"$JOBS" --target test_audio test_platform
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/../tools/tsan.supp" \
  ctest --output-on-failure -j"$JOBS" -L threaded)
