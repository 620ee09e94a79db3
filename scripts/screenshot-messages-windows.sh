#!/usr/bin/env bash
# Photographs the Windows dialog's messages under Wine, each over the window
# that shows it:
#   docs/tarnwick-options-refusal-windows.png  the Options window refusing
#     format none without a picture (after OK);
#   docs/tarnwick-error-windows.png            the Error box with its reason
#     (csv files that exist already);
#   docs/tarnwick-batch-summary-windows.png    the summary of three files, one
#     failing, with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/screenshot.sh
windows_shot_start tarnwick-samplegen tarnwick-convert
fail() {
  echo "screenshot-messages-windows.sh: $*" >&2
  exit 1
}

mkdir "$work/samples" "$work/batch"
build/bin/tarnwick-samplegen "$work/samples" 3000 >/dev/null
cp "$work/samples/legacy.bin" "$work/run1.bin"
cp "$work/samples/legacy.bin" "$work/batch/run1.bin"
cp "$work/samples/version2.bin" "$work/batch/run2.bin"
cp "$work/samples/version3.bin" "$work/batch/run3.bin"
# run2's csv files are there already: it fails, the others convert.
(cd "$work/batch" && "$root/build/bin/tarnwick-convert" --quiet --format csv run2.bin)

windows_shot_gui
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
mkdir -p docs

# Photographs the desktop where the windows TITLEs lie (their union).
shoot() {
  local out=$1 left=100000 top=100000 right=0 bottom=0 title id X Y WIDTH HEIGHT
  shift
  # The pointer away from the windows, which would show a tooltip.
  xdotool mousemove 0 0
  sleep 0.5
  for title in "$@"; do
    for id in $(xdotool search --onlyvisible --name "^$title\$"); do
      # xwininfo tells where on the screen the window lies.
      X=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print $NF }')
      Y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ { print $NF }')
      WIDTH=$(xwininfo -id "$id" | awk '/Width:/ { print $NF }')
      HEIGHT=$(xwininfo -id "$id" | awk '/Height:/ { print $NF }')
      ((X < left)) && left=$X
      ((Y < top)) && top=$Y
      ((X + WIDTH > right)) && right=$((X + WIDTH))
      ((Y + HEIGHT > bottom)) && bottom=$((Y + HEIGHT))
    done
  done
  import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -strip "$out"
  echo "Wrote $out"
}

# The main window's system menu, its last item: the Options window.
open_options() {
  gui_click 1001 "$(gui_window Tarnwick)"
  xdotool key alt+space
  sleep 0.2
  xdotool key Up Return
  gui_window Options
}

# 1. Format none (the last in the list) with no picture, then OK.
gui_start "$work" "$root/build-win/bin/tarnwick.exe" Tarnwick || fail "the main dialog did not open"
gui_click 1100 "$(open_options)" || fail "the system menu did not open the Options window"
sleep 0.3
xdotool key End Return
deadline=$((SECONDS + 10))
until [ "$(gui_field 1100 "$(gui_window Options)" 6)" = none ]; do
  [ $SECONDS -lt $deadline ] || fail "none was not chosen: $(gui_window Options)"
  sleep 0.05
done
gui_click 1 "$(gui_window Options)"
box=$(gui_window Error) || fail "OK with format none showed no Error box"
grep -q 'none needs' <<<"$box" || fail "the Error box says: $box"
shoot docs/tarnwick-options-refusal-windows.png Options Error
gui_click 1 "$box"
gui_gone Error || fail "the Error box did not close"
gui_click 2 "$(gui_window Options)"
gui_gone Options || fail "Cancel did not close the Options window"
gui_click 1001 "$(gui_window Tarnwick)"
xdotool key Return
gui_wait_exit 10 || fail "the program did not end on Enter"

# The other two with format csv.
mkdir -p "$appdata/Tarnwick"
printf '[options]\r\nformat=csv\r\n' >"$appdata/Tarnwick/tarnwick.ini"

# 2. run1.bin converted twice: the second time its csv files exist already.
gui_start "$work" "$root/build-win/bin/tarnwick.exe" Tarnwick || fail "the main dialog did not open"
gui_type Tarnwick 1001 "Z:${work//\//\\}\\run1.bin" || fail "typing the path"
gui_click 1003 "$(gui_window Tarnwick)"
tip=$(gui_window Tip 60000) || fail "no Tip dialog after the first conversion: $(gui_window Error 100 || true)"
gui_click 1 "$tip"
gui_gone Tip || fail "the Tip dialog did not close"
gui_click 1003 "$(gui_window Tarnwick)"
box=$(gui_window Error 60000) || fail "no Error box after the second conversion"
grep -q 'Replace existing files' <<<"$box" || fail "the Error box says: $box"
shoot docs/tarnwick-error-windows.png Tarnwick Error
gui_click 1 "$box"
gui_gone Error || fail "the Error box did not close"

# 3. The batch folder dropped onto the window, then Convert.
batch="Z:${work//\//\\}\\batch"
wine "$GUI_PROBE" --drop "$GUI_DESKTOP" Tarnwick "$batch" || fail "the drop was not made"
deadline=$((SECONDS + 10))
until [ "$(gui_field 1001 "$(gui_window Tarnwick)" 6)" = "$batch\\run1.bin (+2 more)" ]; do
  [ $SECONDS -lt $deadline ] || fail "the path field after the drop: $(gui_window Tarnwick)"
  sleep 0.05
done
gui_click 1003 "$(gui_window Tarnwick)"
summary=$(gui_window "Tarnwick — summary" 60000) || fail "no summary after the batch"
grep -q 'Replace existing files' <<<"$summary" || fail "the summary says: $summary"
shoot docs/tarnwick-batch-summary-windows.png Tarnwick "Tarnwick — summary"
