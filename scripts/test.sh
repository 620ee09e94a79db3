#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2

# The fuzz targets with the sanitizers, 45 seconds each.
scripts/fuzz.sh 45

# The Windows build, its unit tests, outputs and dialog under Wine.
scripts/test-windows.sh
