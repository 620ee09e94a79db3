#!/usr/bin/env bash
# Photographs the Windows dialog under Wine in the middle of a conversion,
# as scripts/screenshot-linux.sh does the Linux one: docs/tarnwick-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib/wine.sh
source scripts/lib/wine-gui.sh

scripts/build-windows.sh >/dev/null
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target tarnwick-samplegen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-screenshot.XXXXXX")
cleanup() {
  wine_prefix_end
  gui_end
  rm -rf "$work"
}
trap cleanup EXIT

# A capture large enough to catch the bar moving.
mkdir "$work/samples" "$work/scope"
build/bin/tarnwick-samplegen "$work/samples" 2000000 >/dev/null
mv "$work/samples/legacy.bin" "$work/scope/run1.bin"

gui_begin
wine_prefix_begin
wine_prefix_ready
GUI_PROBE="$root/build-win/bin/window_probe.exe"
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
