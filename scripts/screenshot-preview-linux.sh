#!/usr/bin/env bash
# Photographs the preview window on Linux, under Xvfb with a small window
# manager for the frame: docs/preview-linux.png. (The Windows one comes from
# scripts/test-windows.sh with PREVIEW_SCREENSHOT=docs/preview-windows.png.)
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/screenshot.sh
linux_shot_start "${1:-}" tarnwick tarnwick-samplegen
build/bin/tarnwick-samplegen "$work" 20000 >/dev/null

shot_begin
shot_dialog "$work" ''
# The path field at 57,17 (99 x 12); a double-click on it opens the preview.
xdotool mousemove $(main_at 106 23) click 1
xdotool type --delay 5 "$work/version2.bin"
xdotool click --repeat 2 --delay 60 1
wait_for xdotool search --onlyvisible --name '^Preview - version2.bin$'
preview=$(xdotool search --onlyvisible --name '^Preview - version2.bin$' | head -n1)
# The dialog aside, so that nothing covers the preview.
xdotool windowmove "$WINDOW" 600 650
xdotool windowmove "$preview" 0 0
sleep 1.5
mkdir -p docs
import -window "$preview" +repage -strip docs/preview-linux.png
echo "Wrote docs/preview-linux.png"
