#!/usr/bin/env bash
# The sanitizer builds: the whole test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), and the tests of the job, the
# status protocol, the dialog logic and the writers that run a second thread
# under ThreadSanitizer (build-tsan).
# Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Unoptimised with line tables: the sanitizers miss nothing at -O0, and on a
# small machine it compiles in a third of the time -O1 -g takes.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DTARNWICK_BUILD_TESTS=ON -DTARNWICK_BUILD_DIALOG=OFF "$@" >/dev/null
}

# The wxWidgets dialog stays out of the sanitizer builds: GTK holds memory
# to the end of the process that LeakSanitizer would report as leaks. What
# the dialog decides is in the dialog-logic tests, which run in both builds;
# the dialog itself is tested end to end in the main build.
configure build-asan -DTARNWICK_SANITIZE=address,undefined
cmake --build build-asan -j2
# The files read back by outside readers (label "readers": numpy, scipy,
# Octave, Python's PNG and SVG readers) are checked in the release build; the
# writers behind them run under the sanitizers in their own unit tests.
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(pwd)/tests/sanitizers/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j2 -LE readers

configure build-tsan -DTARNWICK_SANITIZE=thread -DTARNWICK_ONLY_THREAD_TESTS=ON -DTARNWICK_BUILD_CLI=OFF
cmake --build build-tsan -j2 --target tarnwick_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build-tsan --output-on-failure -j2
