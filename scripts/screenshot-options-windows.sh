#!/usr/bin/env bash
# Photographs the Windows dialog's Options window under Wine, as
# scripts/screenshot-options-linux.sh does the Linux one:
# docs/tarnwick-options-windows.png. The choices come from a settings file
# made here in %APPDATA%\Tarnwick (csv with a decimal comma).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/screenshot.sh
windows_shot_start

windows_shot_gui
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
mkdir -p "$appdata/Tarnwick"
printf '[options]\r\nformat=csv\r\ndelimiter=;\r\ndecimal=,\r\nchannels=CH1,CH3\r\nexcel=1\r\n' >"$appdata/Tarnwick/tarnwick.ini"

gui_start "$work" "$root/build-win/bin/tarnwick.exe" Tarnwick
gui_click 1001 "$(gui_window Tarnwick)"
xdotool key alt+space
sleep 0.2
xdotool key Up Return
gui_window Options >/dev/null
# The pointer away from the window, which would show a tooltip.
xdotool mousemove 0 0
sleep 0.5

mkdir -p docs
import -window "$(xdotool search --name '^Options$' | head -n 1)" +repage -strip docs/tarnwick-options-windows.png
echo "Wrote docs/tarnwick-options-windows.png"
