#!/usr/bin/env bash
# Installs what is needed, builds Release into build/, generates one sample
# file of every family into demo/ and converts each there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh core
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tarnwick-convert tarnwick-samplegen

rm -rf demo && mkdir -p demo
build/bin/tarnwick-samplegen demo >/dev/null
cd demo
for input in *; do
  ../build/bin/tarnwick-convert "$input"
done
echo "Files in $(pwd):"
ls -l
