# Sourced by the Windows scripts after scripts/lib/wine.sh: an X server of
# our own (Xvfb) and a program in Wine's virtual desktop, looked at with
# build-win/bin/window_probe.exe and driven with xdotool.
#
#   gui_begin                  # starts Xvfb, exports DISPLAY; before the
#                              # prefix is made (scripts/lib/wine.sh)
#   gui_start DIR PROGRAM.exe TITLE [ARGUMENT...]
#                              # runs the program in the desktop, in DIR,
#                              # and waits for its window TITLE
#   gui_window TITLE [MS]      # waits for the window, prints its controls
#   gui_gone TITLE [MS]        # waits until the window has gone
#   gui_click ID CONTROLS      # clicks the control ID of a gui_window listing
#   gui_type TITLE ID TEXT     # types TEXT into the edit field ID of TITLE
#   gui_end                    # the caller runs it on EXIT, after
#                              # wine_prefix_end

GUI_DESKTOP=tarnwick
GUI_SIZE=1024x768

gui_begin() {
  local ready
  ready=$(mktemp "${TMPDIR:-/tmp}/tarnwick-xvfb.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "${GUI_SIZE}x24" -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  GUI_XVFB_PID=$!
  local deadline=$((SECONDS + 10))
  while [ ! -s "$ready" ]; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$GUI_XVFB_PID" 2>/dev/null; then
      echo "Xvfb did not start" >&2
      rm -f "$ready"
      return 1
    fi
    sleep 0.02
  done
  export DISPLAY=":$(head -n 1 "$ready")"
  rm -f "$ready"
}

gui_end() {
  if [ -n "${GUI_APP_PID:-}" ]; then
    kill "$GUI_APP_PID" 2>/dev/null || true
    wait "$GUI_APP_PID" 2>/dev/null || true
    GUI_APP_PID=
  fi
  if [ -n "${GUI_XVFB_PID:-}" ]; then
    kill "$GUI_XVFB_PID" 2>/dev/null || true
    wait "$GUI_XVFB_PID" 2>/dev/null || true
    GUI_XVFB_PID=
  fi
}

# Runs PROGRAM with the ARGUMENTs in Wine's virtual desktop with DIR as its
# current directory.
# The desktop is the prefix's default one, so that the wine process ends
# with the program.
gui_start() {
  local dir=$1 program=$2 title=$3
  shift 3
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$GUI_DESKTOP" /f >/dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$GUI_DESKTOP" /d "$GUI_SIZE" /f >/dev/null
  (cd "$dir" && exec wine "$program" "$@") >"$dir/wine.log" 2>&1 &
  GUI_APP_PID=$!
  # Watched from the X side first: a probe that starts while the desktop is
  # being made delays the program by seconds.
  local deadline=$((SECONDS + 30))
  until xdotool search --name "^$title\$" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$GUI_APP_PID" 2>/dev/null; then
      cat "$dir/wine.log" >&2
      return 1
    fi
    sleep 0.02
  done
}

# Waits until the program's process (the desktop with it) has ended.
gui_wait_exit() {
  local deadline=$((SECONDS + ${1:-10}))
  while kill -0 "$GUI_APP_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
  wait "$GUI_APP_PID" 2>/dev/null || true
  GUI_APP_PID=
}

gui_window() {
  wine "$GUI_PROBE" --timeout "${2:-10000}" "$GUI_DESKTOP" "$1"
}

gui_gone() {
  wine "$GUI_PROBE" --gone --timeout "${2:-10000}" "$GUI_DESKTOP" "$1" >/dev/null
}

# The field (1 id, 2 class, 3 enabled, 4 visible, 5 centre, 6 text, 7 check)
# of the control ID in a gui_window listing.
gui_field() {
  awk -F '\t' -v id="$1" -v field="$3" '$1 == id { print $field; exit }' <<<"$2"
}

gui_click() {
  local centre
  centre=$(gui_field "$1" "$2" 5)
  [ -n "$centre" ] || { echo "no control $1 to click" >&2; return 1; }
  xdotool mousemove "${centre%,*}" "${centre#*,}" click 1
}

# Clicks into the field and types; returns when the field holds TEXT (the
# keys arrive after xdotool returns).
gui_type() {
  local title=$1 id=$2 text=$3 controls
  controls=$(gui_window "$title")
  gui_click "$id" "$controls"
  xdotool type --delay 5 "$text"
  local deadline=$((SECONDS + 10))
  until [ "$(gui_field "$id" "$controls" 6)" = "$text" ]; do
    if [ $SECONDS -ge $deadline ]; then
      echo "the field $id holds '$(gui_field "$id" "$controls" 6)', not '$text'" >&2
      return 1
    fi
    sleep 0.05
    controls=$(gui_window "$title")
  done
}
