#!/usr/bin/env bash
# Builds the Release tree and runs the benchmark: speed and memory of the
# converters on the workloads W1 to W6 against the reference writers and the
# bare write of the same bytes in 1 MiB pieces, in process and as the whole
# tarnwick-convert command, with a markdown table at the end.
#
#   scripts/bench.sh                full sizes, 5 runs of each kind
#   scripts/bench.sh --small        small sizes, 1 run (the smoke run of the tests)
#   scripts/bench.sh --runs 7 --scale 0.5 --only W4 --only W5
#   scripts/bench.sh --only W6 --also "-j 2"     W6 also with these converter arguments
#
# BUILD_DIR (default build-bench) and WORK_DIR (default $BUILD_DIR/bench-work)
# choose the folders.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
work_dir=${WORK_DIR:-$build_dir/bench-work}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_BENCH=ON \
  -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_DIALOG=OFF -DTARNWICK_BUILD_CLI=ON -DTARNWICK_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build_dir" --target tarnwick-bench tarnwick-convert -j2 >/dev/null
echo "command: scripts/bench.sh $*"
exec "$build_dir/bin/tarnwick-bench" --dir "$work_dir" --converter "$build_dir/bin/tarnwick-convert" "$@"
