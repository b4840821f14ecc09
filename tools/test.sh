#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing (with the test tools), checks the formatting and
# the shell scripts, builds the lab with its tests and benchmarks and runs
# every test: once in a plain build, whose Debian package is then checked
# with lintian, once under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh --test

echo "== formatting"
./tools/check-format.sh

echo "== shell scripts"
./tools/check-scripts.sh

JOBS=2
export QT_QPA_PLATFORM=offscreen

echo "== plain build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDLAB_TESTS=ON -DSOUNDLAB_BENCH=ON
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS")

echo "== Debian package and lintian"
./tests/package/lintian.sh build

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSOUNDLAB_TESTS=ON -DSOUNDLAB_SANITIZE=address,undefined
cmake --build build-asan -j"$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$JOBS")

echo "== ThreadSanitizer (threaded tests, the program under random actions)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDLAB_TESTS=ON -DSOUNDLAB_SANITIZE=thread
cmake --build build-tsan -j"$JOBS" --target test_audio test_platform test_cli soundlab
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/../tools/tsan.supp" \
  ctest --output-on-failure -j"$JOBS" -L threaded)
# The whole program under random actions; Qt and the sound server's library
# are not built with ThreadSanitizer.
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$PWD/../tools/tsan.supp" \
  ctest --output-on-failure -R '^random_actions$')
