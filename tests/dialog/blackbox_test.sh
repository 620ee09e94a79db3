#!/usr/bin/env bash
# The real build/bin/tarnwick from outside, on an X display without a window
# manager (keyboard focus follows the pointer): it opens a window titled
# "Tarnwick", Enter in the path field ends it, Browse takes the whole path
# typed into the real GTK file chooser, closing it while a job writes stops
# the job after its current write (the file ends on a whole line) and ends the
# process with status 0, and a file given on its command line is converted
# beside itself.
#   blackbox_test.sh TARNWICK WRITE_CAPTURE
set -uo pipefail
tarnwick=$1
write_capture=$2
work=$(mktemp -d)
app=
reader=
wm=
failures=0
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$reader" ] && kill "$reader" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Settings of the test's own: none stored, the classic output.
export XDG_CONFIG_HOME="$work/config"

check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok     $what"; else echo "FAILED $what"; failures=$((failures + 1)); fi
}

# Polls every 20 ms until the command succeeds; fails after 20 s.
wait_for() {
  for _ in $(seq 1 1000); do "$@" >/dev/null 2>&1 && return 0; sleep 0.02; done
  return 1
}

# Starts the dialog in $work/scope with the given arguments and sets X, Y,
# WIDTH, HEIGHT of its client area.
start_dialog() {
  (cd "$work/scope" && exec "$tarnwick" "$@" >/dev/null) &
  app=$!
  if ! wait_for xdotool search --onlyvisible --name '^Tarnwick$'; then
    echo "FAILED the window titled Tarnwick did not appear"
    exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)")"
}

# The screen position of a point given in the template's dialog units.
at() { echo $((X + $1 * WIDTH / 217)) $((Y + $2 * HEIGHT / 84)); }

# Waits for the dialog's process to end; its status in $status.
wait_exit() {
  wait_for bash -c "! kill -0 $app"
  if kill -0 "$app" 2>/dev/null; then status=timeout; return; fi
  wait "$app"
  status=$?
  app=
}

mkdir "$work/scope"
"$write_capture" "$work/scope/run1.bin" 3000000

start_dialog
check "the dialog opens a window titled Tarnwick" true
xdotool mousemove $(at 106 23) click 1 key Return
wait_exit
check "Enter in the path field ends the program with status 0 (got $status)" test "$status" = 0

# The real file chooser, under a window manager so that its focus behaves
# (clicks are placed relative to the dialog: the window manager's frame moves
# it). A location typed into the chooser names a file in another folder than
# the one it shows; that file is converted, into its own folder.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
mkdir "$work/other"
"$write_capture" "$work/other/typed.bin" 1000
start_dialog
main=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
xdotool mousemove --window "$main" $((177 * WIDTH / 217)) $((23 * HEIGHT / 84)) click 1
sleep 2
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 20 "$work/other/typed.bin"
sleep 0.8
xdotool key Return
sleep 1
xdotool mousemove --window "$main" $((109 * WIDTH / 217)) $((68 * HEIGHT / 84)) click 1
wait_for test -s "$work/other/typed_Analog_Trace.csv"
check "Browse with a location typed into the GTK chooser converts that file, into its folder" \
  test -s "$work/other/typed_Analog_Trace.csv"
check "nothing is converted in the folder the chooser showed" test ! -e "$work/scope/typed_Analog_Trace.csv"
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
app=
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
wm=

# The analog trace file is a pipe read a little at a time, so that the job is
# still writing it when Esc comes, however fast the machine; after Esc the
# reader takes the rest at once.
mkfifo "$work/scope/run1_Analog_Trace.csv"
(
  exec <"$work/scope/run1_Analog_Trace.csv"
  while [ ! -e "$work/esc" ] && dd bs=4096 count=1 status=none >>"$work/analog-read"; do sleep 0.05; done
  cat >>"$work/analog-read"
) &
reader=$!
start_dialog
xdotool mousemove $(at 106 23) click 1 type --delay 2 "$work/scope/run1.bin"
xdotool mousemove $(at 109 68) click 1
wait_for test -s "$work/analog-read"
touch "$work/esc"
xdotool mousemove $(at 106 23) key Escape
wait_exit
wait "$reader" 2>/dev/null
reader=
check "Esc while a job writes ends the program with status 0 (got $status)" test "$status" = 0
check "the job stopped after its current write (no math trace)" test ! -e "$work/scope/run1_Math_Trace.csv"
check "the trace file ends on a whole line" test "$(tail -c 2 "$work/analog-read" | od -An -c | tr -d ' ')" = '\r\n'

# `tarnwick FILE`, as a desktop's "Open with" starts it: the file is taken as
# Browse takes one, so Convert alone writes its outputs beside it (a
# relative path here).
mkdir "$work/opened"
"$write_capture" "$work/opened/run2.bin" 2000
start_dialog ../opened/run2.bin
xdotool mousemove $(at 109 68) click 1
wait_for xdotool search --onlyvisible --name '^Tip$'
check "tarnwick FILE converts FILE beside itself with Convert alone" test -s "$work/opened/run2_Analog_Trace.csv"
check "tarnwick FILE writes nothing where it was started" test -z "$(ls "$work/scope" | grep run2)"
kill "$app"
wait "$app" 2>/dev/null
app=

exit $((failures > 0))
