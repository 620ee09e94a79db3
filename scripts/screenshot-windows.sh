#!/usr/bin/env bash
# Photographs the Windows dialog under Wine in the middle of a conversion,
# as scripts/screenshot-linux.sh does the Linux one: docs/tarnwick-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/screenshot.sh
windows_shot_start tarnwick-samplegen

# A capture large enough to catch the bar moving.
mkdir "$work/samples" "$work/scope"
build/bin/tarnwick-samplegen "$work/samples" 2000000 >/dev/null
mv "$work/samples/legacy.bin" "$work/scope/run1.bin"

windows_shot_gui
gui_start "$work" "$root/build-win/bin/tarnwick.exe" Tarnwick
gui_type Tarnwick 1001 "Z:${work//\//\\}\\scope\\run1.bin"
gui_click 1003 "$(gui_window Tarnwick)"
deadline=$((SECONDS + 20))
until [ "$(gui_field 1012 "$(gui_window Tarnwick)" 4)" = visible ]; do
  [ $SECONDS -lt $deadline ] || { echo "screenshot-windows.sh: the conversion did not start" >&2; exit 1; }
  sleep 0.02
done
sleep 0.5

mkdir -p docs
import -window "$(xdotool search --name '^Tarnwick$' | head -n 1)" +repage -strip docs/tarnwick-windows.png
echo "Wrote docs/tarnwick-windows.png"
