#!/usr/bin/env bash
# Photographs the Linux dialog's Options window under Xvfb, with a small
# window manager for the frame: docs/tarnwick-options-linux.png. The window
# shows choices read from a settings file made here (csv with a decimal
# comma), so that the picture also shows the store at work.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
  scripts/install-deps.sh dialog
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
  cmake --build build --target tarnwick
  exec scripts/with-xvfb.sh "$0" --on-display
fi

root=$(pwd)
work=$(mktemp -d)
source scripts/lib/x-shot.sh
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config/tarnwick"
printf '[options]\nformat=csv\ndelimiter=;\ndecimal=,\nchannels=CH1,CH3\nexcel=1\n' >"$work/config/tarnwick/tarnwick.conf"

shot_begin
(cd "$work" && XDG_CONFIG_HOME="$work/config" exec "$root/build/bin/tarnwick" >/dev/null) &
pids+=($!)
wait_for xdotool search --onlyvisible --name '^Tarnwick$'
window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
xdotool windowactivate --sync "$window"
sleep 0.3
xdotool key F2
wait_for xdotool search --onlyvisible --name '^Options$'
options=$(xdotool search --onlyvisible --name '^Options$' | head -n1)
# The pointer away from the window, which would show a tooltip.
xdotool mousemove 0 0
sleep 0.5

shot_window "$options" docs/tarnwick-options-linux.png
