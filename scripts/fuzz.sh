#!/usr/bin/env bash
# scripts/fuzz.sh [seconds-per-target]: builds the libFuzzer targets in fuzz/
# with AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz, seeds
# them from tarnwick-samplegen and runs each for the given seconds (60 unless
# given), two at a time. Prints the executions per target. A crash, leak,
# timeout or out-of-memory fails the script; the input that caused it is kept
# in build-fuzz/findings and its path printed. build-fuzz/corpus is scratch
# that later runs start from.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds-per-target]" >&2
  exit 2
fi

targets=(fuzz_waveform fuzz_measure_log fuzz_sample_log fuzz_capture)
declare -A seed_pattern=([fuzz_waveform]='*.bin' [fuzz_measure_log]='*.mlg' [fuzz_sample_log]='*.slg' [fuzz_capture]='*')
parallel=2
# Per input: at most 32 KiB, 10 seconds, and no allocation beyond 128 MiB
# (the largest buffer a converter may take is 32 MiB); the process at most
# 1 GiB, the sanitizers' own bookkeeping included.
limits=(-max_len=32768 -timeout=10 -malloc_limit_mb=128 -rss_limit_mb=1024)

began=$SECONDS
scripts/install-deps.sh fuzz
build=$PWD/build-fuzz
mkdir -p "$build"
# Quiet unless the build fails.
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
         -DTARNWICK_BUILD_FUZZERS=ON -DTARNWICK_SANITIZE=address,undefined -DTARNWICK_BUILD_TESTS=OFF \
         -DTARNWICK_BUILD_CLI=OFF -DTARNWICK_BUILD_BENCH=OFF -DTARNWICK_BUILD_DIALOG=OFF &&
       cmake --build "$build" --target tarnwick_fuzzers -j "$parallel"; } >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "fuzz.sh: the fuzz build failed" >&2
  exit 1
fi

rm -rf "$build/seeds" "$build/logs"
mkdir -p "$build/seeds/all" "$build/logs" "$build/findings"
"$build/bin/tarnwick-samplegen" seeds "$build/seeds/all" >/dev/null
for target in "${targets[@]}"; do
  mkdir -p "$build/seeds/$target" "$build/corpus/$target"
  # shellcheck disable=SC2086  # the pattern is meant to expand
  cp "$build"/seeds/all/${seed_pattern[$target]} "$build/seeds/$target/"
done

# The targets' private folders, on a memory file system when there is one.
scratch=$(mktemp -d /dev/shm/tarnwick-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TARNWICK_FUZZ_SCRATCH=$scratch

run_target() {
  local target=$1 status=0
  "$build/bin/$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="fuzz/$target.dict" -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "$build/seeds/$target" >"$build/logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$target.status"
}

started=$SECONDS
echo "fuzz.sh: ${#targets[@]} targets, $seconds s each, $parallel at a time"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  status=$(cat "$build/logs/$target.status")
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$target" -type f | wc -l)
  printf '%-18s %10s executions  %6s/s  corpus %5s  ' "$target" "${executions:-?}" "${rate:-?}" "$corpus"
  if [ "$status" = 0 ]; then
    echo "ok"
    continue
  fi
  failed=1
  echo "FINDING (exit $status)"
  { grep -E '^(==[0-9]+== ?ERROR|SUMMARY|fuzz contract broken)|runtime error|Assertion .* failed' "$log" || true; } |
    head -5 | sed 's/^/    /'
  artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
  echo "    input: ${artifact:-none written; see the log}"
  if [ -n "$artifact" ]; then echo "    rerun: $build/bin/$target $artifact"; fi
  echo "    log:   $log"
done
echo "fuzz.sh: $((SECONDS - began)) s in all, $((SECONDS - started)) s of them fuzzing"
exit "$failed"
