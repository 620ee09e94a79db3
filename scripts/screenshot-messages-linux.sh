#!/usr/bin/env bash
# Photographs the Linux dialog's messages under Xvfb, with a small window
# manager for the frames:
#   docs/tarnwick-options-refusal-linux.png  the Options window refusing the
#       format none without a picture, its message shown after OK;
#   docs/tarnwick-error-linux.png            the Error box of a csv file that
#       exists already, the code's text and under it the reason;
#   docs/tarnwick-batch-summary-linux.png    the summary of the six demo
#       files, one of which failed, and why.
# Each picture has a dialog of its own, with settings made here.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/screenshot.sh
linux_shot_start "${1:-}" tarnwick tarnwick-convert tarnwick-write-capture tarnwick-samplegen

stop_dialog() {
  kill "$DIALOG_PID" 2>/dev/null || true
  wait "$DIALOG_PID" 2>/dev/null || true
  wait_for sh -c "! xdotool search --onlyvisible --name '^Tarnwick'"
}

# The one visible window titled $1 (a pattern).
window_named() { xdotool search --onlyvisible --name "$1" | head -n1; }

# Positions in the main dialog from its template (main_at): the path field
# at 57,17 (99 x 12), Browse at 162,17 (30 x 12), Convert at 84,61 (50 x 14).

shot_begin

# The Options window, format none chosen and no picture; OK refuses. The
# settings file cannot hold that pair (the store drops values that do not fit
# together): the wheel over the format's choice picks none, its last entry.
# The template: twelve rows of 16 dialog units under a margin of 7, the
# format's choice at 83,7 (60 x 12), OK at 99 (50 x 14) beside Cancel, in
# 210 x 223 dialog units.
mkdir "$work/empty"
shot_dialog "$work/empty" ''
xdotool key F2
wait_for xdotool search --onlyvisible --name '^Options$'
options=$(window_named '^Options$')
sleep 0.3
window_geometry "$options"
xdotool mousemove $((X + 113 * WIDTH / 210)) $((Y + 13 * HEIGHT / 223))
for _ in $(seq 1 10); do xdotool click 5; done
xdotool mousemove $((X + 124 * WIDTH / 210)) $((Y + 209 * HEIGHT / 223)) click 1
wait_for xdotool search --onlyvisible --name '^Error$'
refusal=$(window_named '^Error$')
xdotool mousemove 0 0
sleep 0.5
shot_window "$options" "$refusal" docs/tarnwick-options-refusal-linux.png
stop_dialog

# The Error box: run1.bin to csv where run1's csv file is already.
mkdir "$work/scope"
build/bin/tarnwick-write-capture "$work/scope/run1.bin" 20000
(cd "$work/scope" && "$root/build/bin/tarnwick-convert" --format csv run1.bin >/dev/null)
shot_dialog "$work/scope" '[options]\nformat=csv\n'
xdotool mousemove $(main_at 106 23) click 1
xdotool type --delay 5 "$work/scope/run1.bin"
xdotool mousemove $(main_at 109 68) click 1
wait_for xdotool search --onlyvisible --name '^Error$'
error=$(window_named '^Error$')
xdotool mousemove 0 0
sleep 0.5
shot_window "$error" docs/tarnwick-error-linux.png
stop_dialog

# The summary: the six demo files chosen at once in the real chooser, which
# opens in the remembered folder; version3's csv files are there already.
# The six come first in the chooser's list: a click into its empty part,
# then Home and Shift+Down five times.
mkdir "$work/demo"
build/bin/tarnwick-samplegen "$work/demo" >/dev/null
(cd "$work/demo" && "$root/build/bin/tarnwick-convert" --format csv version3.bin >/dev/null)
shot_dialog "$work/demo" "[options]\nformat=csv\n[folders]\nlast=$work/demo\n"
xdotool mousemove $(main_at 177 23) click 1
wait_for xdotool search --onlyvisible --name '^Select a file$'
chooser=$(window_named '^Select a file$')
sleep 0.5
window_geometry "$chooser"
xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT * 3 / 4)) click 1
xdotool key Home
for _ in $(seq 1 5); do xdotool key shift+Down; done
xdotool key Return
wait_for sh -c "! xdotool search --onlyvisible --name '^Select a file$'"
sleep 0.3
xdotool mousemove $(main_at 109 68) click 1
# The summary is the dialog's other window: xdotool's pattern cannot match
# the em dash of its title.
other_window() { xdotool search --onlyvisible --pid "$DIALOG_PID" | grep -vx "$WINDOW" | head -n1; }
has_other_window() { [ -n "$(other_window)" ]; }
wait_for has_other_window
summary=$(other_window)
# Wide enough for the reason's line, as a user would drag it.
xdotool windowsize "$summary" 820 260
xdotool mousemove 0 0
sleep 0.5
shot_window "$summary" docs/tarnwick-batch-summary-linux.png
stop_dialog
