# Sourced by the Linux screenshot scripts, on an Xvfb display
# (scripts/with-xvfb.sh): a small window manager for the frames, and a
# picture of one window with its frame.
#
#   shot_begin               # starts openbox; the caller kills "${pids[@]}" on exit
#   wait_for COMMAND...      # polls every 20 ms until it succeeds; fails after 10 s
#   shot_window WINDOW PNG   # the window and the frame the manager drew

pids=()

wait_for() {
  for _ in $(seq 1 500); do "$@" >/dev/null 2>&1 && return 0; sleep 0.02; done
  echo "$(basename "$0"): timed out: $*" >&2
  return 1
}

shot_begin() {
  openbox --config-file /dev/null >/dev/null 2>&1 &
  pids+=($!)
  wait_for xprop -root _NET_SUPPORTING_WM_CHECK
}

# The window's client area (X, Y, WIDTH, HEIGHT), from xwininfo: xdotool
# reports a reparented window's position shifted.
window_geometry() {
  local info
  info=$(xwininfo -id "$1")
  X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
  HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
}

shot_window() {
  local window=$1 png=$2 left right top bottom
  window_geometry "$window"
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
  mkdir -p "$(dirname "$png")"
  import -window root -crop "$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))" \
    +repage -strip "$png"
  echo "Wrote $png"
}
