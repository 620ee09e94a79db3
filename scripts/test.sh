#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

step "set-up and the release build"
scripts/install-deps.sh all
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
cmake --build build
step "the release suite"
ctest --test-dir build --output-on-failure -j2

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# job, status and writer-thread tests under ThreadSanitizer.
step "the sanitizer builds and suites"
scripts/test-hardening.sh

# The fuzz targets with the sanitizers: built, and each run for 10 seconds
# over its seeds and what it finds meanwhile (scripts/fuzz.sh alone runs
# them longer).
step "the fuzz targets"
scripts/fuzz.sh 10

# The benchmark once on small sizes: it must run and the fast and reference
# outputs must agree byte for byte; its timings are not judged here.
step "the benchmark on small sizes"
build/bin/tarnwick-bench --small --dir build/bench-smoke

# The Windows build, its unit tests, outputs and dialog under Wine.
step "Windows"
scripts/test-windows.sh

# The packages, made from the release builds above: built, installed, used
# and removed (the .deb on this machine, the Windows installer and zip under
# Wine).
step "the packages"
scripts/test-packages.sh
step "all passed"
