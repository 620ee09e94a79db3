#!/usr/bin/env bash
# Draws the README's pictures: one plot per family of the sample generator's
# files (docs/plots/NAME.png), by tarnwick-convert --plot png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tarnwick-samplegen tarnwick-convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bin/tarnwick-samplegen "$work" 5000 >/dev/null
mkdir -p docs/plots
build/bin/tarnwick-convert --quiet --format none --plot png --plot-size 900x600 -C docs/plots "$work"/*
ls docs/plots
