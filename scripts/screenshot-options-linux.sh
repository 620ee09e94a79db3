#!/usr/bin/env bash
# Photographs the Linux dialog's Options window under Xvfb, with a small
# window manager for the frame: docs/tarnwick-options-linux.png. The window
# shows choices read from a settings file made here (csv with a decimal
# comma), so that the picture also shows the store at work.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/screenshot.sh
linux_shot_start "${1:-}" tarnwick

shot_begin
shot_dialog "$work" '[options]\nformat=csv\ndelimiter=;\ndecimal=,\nchannels=CH1,CH3\nexcel=1\n'
xdotool key F2
wait_for xdotool search --onlyvisible --name '^Options$'
options=$(xdotool search --onlyvisible --name '^Options$' | head -n1)
# The pointer away from the window, which would show a tooltip.
xdotool mousemove 0 0
sleep 0.5

shot_window "$options" docs/tarnwick-options-linux.png
