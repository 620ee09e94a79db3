#!/usr/bin/env bash
# Ctrl-C during a long conversion: tarnwick-convert stops after its current
# write, exits with 130, and every file it wrote ends on a whole line.
#   stop_test.sh CONVERTER SAMPLEGEN
set -euo pipefail
converter=$1
samplegen=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-stop.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
cd "$work"
# Version 2, four channels, 20 million points: minutes of writing.
"$samplegen" workload W1 20000000 capture.bin >/dev/null

"$converter" --events capture.bin second.bin >events 2>errors &
pid=$!
# Wait for the first chunk past the start to be written.
for _ in $(seq 600); do
  grep -q '^progress [1-9]' events && break
  sleep 0.1
done
grep -q '^progress [1-9]' events || fail "no progress after a minute: $(cat events errors)"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 130 ] || fail "exit status $status, not 130"
[ "$(tail -n 1 events)" = "finished 9" ] || fail "the last event: $(tail -n 1 events)"
[ "$(grep -c '^started' events)" = 1 ] || fail "a second job started after the stop"
grep -q '^capture.bin: Convert stopped.$' errors || fail "standard error: $(cat errors)"
for file in *_Trace.csv; do
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file does not end on a whole line"
done
echo "stopped with 130; $(ls *_Trace.csv | wc -l) file(s) end on a whole line ($(stat -c %s *_Trace.csv | head -1) bytes)"
