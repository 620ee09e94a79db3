# Sourced by the screenshot scripts, from the repository's root: what each of
# them does before its first window.
#
#   linux_shot_start "${1:-}" TARGET...
#       First run: installs the dialog's packages, builds TARGETs and runs the
#       script again on an Xvfb display (scripts/with-xvfb.sh); never returns.
#       On the display (its first argument --on-display): sources x-shot.sh
#       and sets root (the repository) and work (a scratch folder, removed on
#       exit, when the programs in "${pids[@]}" are ended too).
#   shot_dialog FOLDER SETTINGS
#       On the display: starts the dialog in FOLDER with a settings file
#       holding SETTINGS (printf's %b; '' for none), waits for its window and
#       activates it; sets WINDOW and DIALOG_PID.
#   main_at X Y
#       The screen position of dialog units X, Y of the main dialog WINDOW
#       (a client area of 217 x 84 dialog units).
#   windows_shot_start TARGET...
#       Builds the Windows programs and the build machine's TARGETs (none:
#       nothing more), sources the Wine helpers and sets root and work; on
#       exit Wine's prefix and desktop end and work is removed.
#   windows_shot_gui
#       Starts the Wine desktop and prefix and names the window probe
#       (GUI_PROBE).

linux_shot_start() {
  local stage=$1
  shift
  if [ "$stage" != "--on-display" ]; then
    scripts/install-deps.sh dialog
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON >/dev/null
    cmake --build build --target "$@"
    exec scripts/with-xvfb.sh "$0" --on-display
  fi
  root=$(pwd)
  work=$(mktemp -d)
  source scripts/lib/x-shot.sh
  trap linux_shot_end EXIT
}

shot_dialog() {
  local folder=$1 settings=$2 config
  config=$(mktemp -d "$work/config.XXXXXX")
  mkdir -p "$config/tarnwick"
  printf '%b' "$settings" >"$config/tarnwick/tarnwick.conf"
  (cd "$folder" && XDG_CONFIG_HOME="$config" exec "$root/build/bin/tarnwick" >/dev/null) &
  DIALOG_PID=$!
  pids+=("$DIALOG_PID")
  wait_for xdotool search --onlyvisible --name '^Tarnwick$'
  WINDOW=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
  xdotool windowactivate --sync "$WINDOW"
  sleep 0.3
}

main_at() { window_geometry "$WINDOW" && echo $((X + $1 * WIDTH / 217)) $((Y + $2 * HEIGHT / 84)); }

linux_shot_end() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

windows_shot_start() {
  root=$(pwd)
  source scripts/lib/wine.sh
  source scripts/lib/wine-gui.sh
  scripts/build-windows.sh >/dev/null
  if [ $# -gt 0 ]; then
    if [ ! -f build/CMakeCache.txt ]; then
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build build --target "$@" >/dev/null
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-screenshot.XXXXXX")
  trap windows_shot_end EXIT
}

windows_shot_end() {
  wine_prefix_end
  gui_end
  rm -rf "$work"
}

windows_shot_gui() {
  gui_begin
  wine_prefix_begin
  wine_prefix_ready
  GUI_PROBE="$root/build-win/bin/window_probe.exe"
}
