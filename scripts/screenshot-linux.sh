#!/usr/bin/env bash
# Photographs the dialog in the middle of a conversion, under Xvfb with a
# small window manager for the frame: docs/tarnwick-linux.png.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
  scripts/install-deps.sh dialog
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
  cmake --build build --target tarnwick tarnwick-write-capture
  exec scripts/with-xvfb.sh "$0" --on-display
fi

# Runs on the display: a capture large enough to catch the bar moving.
root=$(pwd)
work=$(mktemp -d)
source scripts/lib/x-shot.sh
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/scope"
build/bin/tarnwick-write-capture "$work/scope/run1.bin" 3000000

shot_begin
# No stored options: the classic output.
(cd "$work" && XDG_CONFIG_HOME="$work/config" exec "$root/build/bin/tarnwick" >/dev/null) &
pids+=($!)
wait_for xdotool search --onlyvisible --name '^Tarnwick$'
window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
xdotool windowactivate --sync "$window"
sleep 0.3

# Positions from the template: the path field at 57,17 (99 x 12), Convert at
# 84,61 (50 x 14), in a client area of 217 x 84 dialog units.
window_geometry "$window"
at() { echo $((X + $1 * WIDTH / 217)) $((Y + $2 * HEIGHT / 84)); }
xdotool mousemove $(at 106 23) click 1
xdotool type --delay 5 "$work/scope/run1.bin"
xdotool mousemove $(at 109 68) click 1
sleep 0.5

shot_window "$window" docs/tarnwick-linux.png
