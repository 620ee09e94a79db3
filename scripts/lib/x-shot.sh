# Sourced by the Linux screenshot scripts, on an Xvfb display
# (scripts/with-xvfb.sh): a small window manager for the frames, and a
# picture of windows with their frames.
#
#   shot_begin               # starts openbox; the caller kills "${pids[@]}" on exit
#   wait_for COMMAND...      # polls every 20 ms until it succeeds; fails after 10 s
#   shot_window WINDOW... PNG  # the windows and the frames the manager drew
#                              # (the smallest rectangle holding them all)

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
  local png=${*: -1} window left right top bottom x0=100000 y0=100000 x1=0 y1=0
  for window in "${@:1:$#-1}"; do
    window_geometry "$window"
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
    x0=$((X - left < x0 ? X - left : x0))
    y0=$((Y - top < y0 ? Y - top : y0))
    x1=$((X + WIDTH + right > x1 ? X + WIDTH + right : x1))
    y1=$((Y + HEIGHT + bottom > y1 ? Y + HEIGHT + bottom : y1))
  done
  mkdir -p "$(dirname "$png")"
  import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -strip "$png"
  echo "Wrote $png"
}
