#!/usr/bin/env bash
# Photographs PulseView (Debian's) showing a capture Tarnwick converted with
# --format sigrok, under Xvfb: docs/pulseview-linux.png. PulseView opens only
# the session file Tarnwick wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
  scripts/install-deps.sh dialog test
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
  cmake --build build --target tarnwick-convert tarnwick-samplegen
  exec scripts/with-xvfb.sh "$0" --on-display
fi

source scripts/lib/x-shot.sh
work=$(mktemp -d)
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # PulseView writes its settings as it ends.
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
build/bin/tarnwick-samplegen "$work" 3000 >/dev/null
build/bin/tarnwick-convert --quiet --format sigrok -C "$work" "$work/version3.bin"

shot_begin
# A fresh settings folder: no earlier session of the user's is restored.
XDG_CONFIG_HOME="$work/config" pulseview -i "$work/version3.sr" >/dev/null 2>&1 &
pids+=($!)
wait_for xdotool search --onlyvisible --name 'PulseView'
window=$(xdotool search --onlyvisible --name 'PulseView' | head -n1)
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1000 700
xdotool windowactivate --sync "$window"
# The view zoomed to the whole capture once it has loaded.
sleep 3
xdotool key --window "$window" ctrl+f 2>/dev/null || true
sleep 1
mkdir -p docs
shot_window "$window" docs/pulseview-linux.png
echo "Wrote docs/pulseview-linux.png"
