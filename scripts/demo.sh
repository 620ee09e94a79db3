#!/usr/bin/env bash
# Installs what is needed, builds Release into build/, generates one sample
# file of every family into demo/ and converts each there; then reads one
# with the Python module (build/python).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh core python
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tarnwick-convert tarnwick-samplegen tarnwick_python

rm -rf demo && mkdir -p demo
build/bin/tarnwick-samplegen demo >/dev/null
cd demo
for input in *; do
  ../build/bin/tarnwick-convert "$input"
done
echo "Files in $(pwd):"
ls -l
cd ..

echo
echo "Python (PYTHONPATH=build/python /usr/bin/python3):"
example='import tarnwick
analog = tarnwick.read("demo/version2.bin").groups["analog"]
print(list(analog.channels), len(analog.time), [values[0] for values in analog.channels.values()])'
echo "$example" | sed 's/^/>>> /'
PYTHONPATH=build/python /usr/bin/python3 -c "$example"
