#!/usr/bin/env bash
# Installs the cross toolchain and builds Tarnwick for Windows into build-win/:
# build-win/bin/tarnwick.exe (the dialog), tarnwick-convert.exe and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-win -j2
