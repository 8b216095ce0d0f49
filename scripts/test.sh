#!/usr/bin/env bash
# Installs the dependencies, builds Tarnwick and runs its test suite.
#   scripts/test.sh          the default run (engine and GUI tests, the engine tests under ASan+UBSan,
#                            the threaded tests under ThreadSanitizer, then a short smoke run of
#                            the fuzz targets)
#   scripts/test.sh --slow   the long cases only (deep perft and the like)
#   scripts/test.sh --quick  the default run without the sanitizer passes
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

mode="${1:-default}"
jobs="$(nproc)"

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

if [ "$mode" = "--slow" ]; then
  ctest --preset slow
  exit 0
fi

ctest --preset dev -j "$jobs"

if [ "$mode" != "--quick" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

  # The tests that run real threads (label "threads") again under ThreadSanitizer.
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs" --target threads_tests
  TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan

  # Every libFuzzer target for a fixed seed and a few seconds on a copy of its corpus.
  JOBS="$jobs" bash scripts/fuzz-smoke.sh
fi
