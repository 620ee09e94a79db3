#!/usr/bin/env bash
# Installs the cross toolchain and builds Tarnwick for Windows into build-win/:
# build-win/bin/tarnwick.exe (the dialog), tarnwick-convert.exe and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows
# ccache lets the packages' build of the same sources (scripts/package.sh) reuse this one.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${launcher[@]}" >/dev/null
cmake --build build-win -j2
