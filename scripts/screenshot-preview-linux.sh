#!/usr/bin/env bash
# Photographs the preview window on Linux, under Xvfb with a small window
# manager for the frame: docs/preview-linux.png. (The Windows one comes from
# scripts/test-windows.sh with PREVIEW_SCREENSHOT=docs/preview-windows.png.)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
  scripts/install-deps.sh dialog
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
  cmake --build build --target tarnwick tarnwick-samplegen
  exec scripts/with-xvfb.sh "$0" --on-display
fi

root=$(pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
build/bin/tarnwick-samplegen "$work" 20000 >/dev/null

wait_for() {
  for _ in $(seq 1 500); do "$@" >/dev/null 2>&1 && return 0; sleep 0.02; done
  echo "screenshot-preview-linux.sh: timed out: $*" >&2
  return 1
}

openbox --config-file /dev/null >/dev/null 2>&1 &
pids+=($!)
wait_for xprop -root _NET_SUPPORTING_WM_CHECK
(cd "$work" && exec "$root/build/bin/tarnwick" >/dev/null 2>&1) &
pids+=($!)
wait_for xdotool search --onlyvisible --name '^Tarnwick$'
window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
xdotool windowactivate --sync "$window"
sleep 0.3
info=$(xwininfo -id "$window")
X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
# The path field at 57,17 (99 x 12) of a client area of 217 x 84 dialog units;
# a double-click on it opens the preview.
xdotool mousemove $((X + 106 * WIDTH / 217)) $((Y + 23 * HEIGHT / 84)) click 1
xdotool type --delay 5 "$work/version2.bin"
xdotool click --repeat 2 --delay 60 1
wait_for xdotool search --onlyvisible --name '^Preview - version2.bin$'
preview=$(xdotool search --onlyvisible --name '^Preview - version2.bin$' | head -n1)
# The dialog aside, so that nothing covers the preview.
xdotool windowmove "$window" 600 650
xdotool windowmove "$preview" 0 0
sleep 1.5
mkdir -p docs
import -window "$preview" +repage -strip docs/preview-linux.png
echo "Wrote docs/preview-linux.png"
