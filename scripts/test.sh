#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# job, status and writer-thread tests under ThreadSanitizer.
scripts/test-hardening.sh

# The fuzz targets with the sanitizers, 45 seconds each.
scripts/fuzz.sh 45

# The benchmark once on small sizes: it must run and the fast and reference
# outputs must agree byte for byte; its timings are not judged here.
build/bin/tarnwick-bench --small --dir build/bench-smoke

# The Windows build, its unit tests, outputs and dialog under Wine.
scripts/test-windows.sh

# The packages: built, installed, used and removed (the .deb on this
# machine, the Windows installer and zip under Wine).
scripts/test-packages.sh
