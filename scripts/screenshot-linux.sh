#!/usr/bin/env bash
# Photographs the dialog in the middle of a conversion, under Xvfb with a
# small window manager for the frame: docs/tarnwick-linux.png.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/screenshot.sh
linux_shot_start "${1:-}" tarnwick tarnwick-write-capture

# Runs on the display: a capture large enough to catch the bar moving.
mkdir "$work/scope"
build/bin/tarnwick-write-capture "$work/scope/run1.bin" 3000000

shot_begin
# No stored options: the classic output.
shot_dialog "$work" ''

# Positions from the template: the path field at 57,17 (99 x 12), Convert at
# 84,61 (50 x 14).
xdotool mousemove $(main_at 106 23) click 1
xdotool type --delay 5 "$work/scope/run1.bin"
xdotool mousemove $(main_at 109 68) click 1
sleep 0.5

shot_window "$WINDOW" docs/tarnwick-linux.png
