#!/usr/bin/env bash
# Takes docs/tarnwick-windows.png for the README: the dialog of
# build-win/bin/tarnwick.exe under Wine, with a path typed in.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib/wine.sh
source scripts/lib/wine-gui.sh

scripts/build-windows.sh >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-screenshot.XXXXXX")
cleanup() {
  wine_prefix_end
  gui_end
  rm -rf "$work"
}
trap cleanup EXIT

gui_begin
wine_prefix_begin
wine_prefix_ready
GUI_PROBE="$root/build-win/bin/window_probe.exe"
gui_start "$work" "$root/build-win/bin/tarnwick.exe" Tarnwick
gui_type Tarnwick 1001 'D:\scope\run1.bin'
mkdir -p docs
import -window "$(xdotool search --name '^Tarnwick$' | head -n 1)" docs/tarnwick-windows.png
echo "docs/tarnwick-windows.png"
