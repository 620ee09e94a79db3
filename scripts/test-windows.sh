#!/usr/bin/env bash
# Builds Tarnwick for Windows into build-win/ and tests it under Wine:
#   1. the unit tests of the portable code, built for Windows;
#   2. the outputs: the same generated samples converted by
#      tarnwick-convert.exe and by the Linux build give identical files,
#      and --info and --info --json say the same of them;
#   3. the dialog: tarnwick.exe in Xvfb, driven from outside with xdotool.
# Uses the Linux build in build/ (scripts/test.sh makes it first).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib/wine.sh
source scripts/lib/wine-gui.sh
source scripts/lib/steps.sh

scripts/install-deps.sh windows

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-windows.XXXXXX")
cleanup() {
  wine_prefix_end
  gui_end
  rm -rf "$work"
}
trap cleanup EXIT


step "Windows build, Wine prefix meanwhile"
# Xvfb first: in a prefix made without a display the first window opens
# seconds late.
gui_begin
wine_prefix_begin
scripts/build-windows.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target tarnwick-samplegen tarnwick-convert
wine_prefix_ready

step "unit tests under Wine"
ctest --test-dir build-win --output-on-failure

step "outputs of tarnwick-convert.exe against the Linux build"
mkdir -p "$work/samples" "$work/linux" "$work/windows"
# Enough points for the writer to write in more than one chunk.
build/bin/tarnwick-samplegen "$work/samples" 120000 >/dev/null
# The dialog converts the first sample typed in, the second one browsed to.
sample=$(cd "$work/samples" && ls | sed -n 1p)
browsed=$(cd "$work/samples" && ls | sed -n 2p)
[ -n "$browsed" ] || fail "the sample generator wrote less than two files"
# A file name no legacy code page holds.
cp "$work/samples/$sample" "$work/samples/Ωmega-測定-$sample"
linux_status=0
(cd "$work/linux" && "$root/build/bin/tarnwick-convert" --quiet ../samples/*) || linux_status=$?
windows_status=0
(cd "$work/windows" && wine "$root/build-win/bin/tarnwick-convert.exe" --quiet ../samples/*) || windows_status=$?
[ "$linux_status" = "$windows_status" ] || fail "exit status $windows_status on Windows, $linux_status on Linux"
outputs=$(ls "$work/linux" | wc -l)
[ "$outputs" -gt 0 ] || fail "no output files"
diff -r "$work/linux" "$work/windows" || fail "the outputs differ"
echo "$outputs files identical ($(ls "$work/samples" | wc -l) inputs, exit status $linux_status)"

step "pictures of tarnwick-convert.exe (GDI+)"
/usr/bin/python3 tests/plot/check_plots.py "$root/build-win/bin/tarnwick-convert.exe" "$root/build/bin/tarnwick-samplegen" \
  "$work/plots" --wine --formats png
step "--info and --info --json of tarnwick-convert.exe against the Linux build"
# A cut capture and a file that is no capture beside the samples.
head -c 3000 "$work/samples/$sample" > "$work/samples/cut-$sample"
echo "no capture" > "$work/samples/notes.txt"
for options in "--info" "--info --json"; do
  linux_status=0
  (cd "$work/linux" && "$root/build/bin/tarnwick-convert" $options ../samples/*) > "$work/info-linux" || linux_status=$?
  windows_status=0
  (cd "$work/windows" && wine "$root/build-win/bin/tarnwick-convert.exe" $options ../samples/*) > "$work/info-windows" || windows_status=$?
  [ "$linux_status" = "$windows_status" ] || fail "$options: exit status $windows_status on Windows, $linux_status on Linux"
  # Standard output is in text mode on Windows: its lines end in CR LF.
  tr -d '\r' < "$work/info-windows" | diff "$work/info-linux" - || fail "$options: the outputs differ"
  echo "$options: $(wc -l < "$work/info-linux") lines identical (exit status $linux_status)"
done
rm "$work/samples/cut-$sample" "$work/samples/notes.txt"

step "tarnwick-convert.exe: wildcards, --version, Ctrl-C"
mkdir -p "$work/wild"
head -c 100 /dev/zero >"$work/wild/b.bin"     # too short for the legacy header: 5
head -c 4096 /dev/zero >"$work/wild/A.bin"    # zeros, nothing enabled: 6
head -c 4096 /dev/zero >"$work/wild/c.BIN"
: >"$work/wild/notes.txt"
# Quoted: the pattern reaches the program as a Windows shell would pass it.
wild_status=0
(cd "$work/wild" && wine "$root/build-win/bin/tarnwick-convert.exe" --quiet '*.bin' 2>"$work/wild.err") || wild_status=$?
expected=$'A.bin: Unknown file.\nb.bin: Failed to read binary file.\nc.BIN: Unknown file.'
[ "$(tr -d '\r' <"$work/wild.err")" = "$expected" ] || fail "*.bin gave: $(cat "$work/wild.err")"
[ "$wild_status" = 6 ] || fail "*.bin exit status $wild_status"
echo "*.bin: the three captures in sorted order, exit status 6"
# Several jobs at once on a wildcard: the same files and exit status as one
# at a time, results in input order; a folder argument with -r.
mkdir -p "$work/many/in/sub" "$work/many/j1" "$work/many/j2" "$work/many/tree"
build/bin/tarnwick-samplegen "$work/many/in" 3000 >/dev/null
cp "$work/wild/b.bin" "$work/many/in/short.bin"
cp "$work/many/in/legacy.bin" "$work/many/in/sub/deep.bin"
for jobs in 1 2; do
  status=0
  (cd "$work/many" && wine "$root/build-win/bin/tarnwick-convert.exe" -j $jobs -C "j$jobs" \
    'in\*.bin' 'in/*.mlg' 'in/*.slg' >"$work/many/out$jobs" 2>"$work/many/err$jobs") || status=$?
  echo "$status" >"$work/many/status$jobs"
done
[ "$(cat "$work/many/status1")" = "$(cat "$work/many/status2")" ] || fail "-j 2: exit status differs from -j 1"
cmp -s "$work/many/out1" "$work/many/out2" || fail "-j 2: results differ from -j 1"
diff -r "$work/many/j1" "$work/many/j2" >/dev/null || fail "-j 2: output files differ from -j 1"
[ "$(ls "$work/many/j2" | wc -l)" -ge 10 ] || fail "-j 2 wrote too few files"
(cd "$work/many" && wine "$root/build-win/bin/tarnwick-convert.exe" -q -r -j 2 -C tree in >/dev/null 2>&1) || true
[ -f "$work/many/tree/deep_Analog_Trace.csv" ] || fail "-r: the subfolder's capture was not converted"
echo "wildcards with -j 2: $(ls "$work/many/j2" | wc -l) files and exit status $(cat "$work/many/status2") as with -j 1; -r reaches subfolders"
version=$(wine "$root/build-win/bin/tarnwick-convert.exe" --version | tr -d '\r')
[ "$version" = "tarnwick-convert $(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  fail "--version says: $version"
echo "--version: $version"
for program in tarnwick tarnwick-convert; do
  resource=$(strings -el "build-win/bin/$program.exe" | grep -A1 -x ProductVersion | tail -n 1)
  [ "tarnwick-convert $resource" = "$version" ] || fail "$program.exe's version resource says: $resource"
done
echo "version resources: both programs"
# Wine turns SIGINT into the console's Ctrl-C event.
mkdir -p "$work/stop"
build/bin/tarnwick-samplegen workload W1 20000000 "$work/stop/capture.bin" >/dev/null
(cd "$work/stop" && exec wine "$root/build-win/bin/tarnwick-convert.exe" --events capture.bin >events 2>errors) &
stop_pid=$!
for _ in $(seq 600); do
  grep -q '^progress [1-9]' "$work/stop/events" 2>/dev/null && break
  sleep 0.1
done
grep -q '^progress [1-9]' "$work/stop/events" || fail "no progress after a minute"
converter_pid=$(pgrep -n -f 'tarnwick-convert.exe --events capture.bin')
kill -INT "$converter_pid"
stop_status=0
wait "$stop_pid" || stop_status=$?
[ "$stop_status" = 130 ] || fail "Ctrl-C: exit status $stop_status, not 130"
[ "$(tail -c 2 "$work/stop/capture_Analog_Trace.csv" | od -An -c | tr -d ' ')" = '\r\n' ] ||
  fail "Ctrl-C: the trace file does not end on a whole line"
echo "Ctrl-C: exit status 130, the trace file ends on a whole line"

step "dialog under Wine in Xvfb"
GUI_PROBE="$root/build-win/bin/window_probe.exe"
mkdir -p "$work/dialog"
gui_start "$work/dialog" "$root/build-win/bin/tarnwick.exe" Tarnwick || fail "the main dialog did not open"
main=$(gui_window Tarnwick)

expect_idle() {
  local controls
  controls=$(gui_window Tarnwick)
  for id in 1000 1001 1003; do
    [ "$(gui_field $id "$controls" 3)" = enabled ] || fail "control $id is not enabled again"
  done
  [ "$(gui_field 1012 "$controls" 4)" = hidden ] || fail "the progress bar is still shown"
}

# Convert with an empty path field.
gui_click 1003 "$main"
box=$(gui_window Error) || fail "no Error box after Convert with an empty path"
grep -q $'\tFailed to open binary file\\.\t' <<<"$box" || fail "the Error box says: $box"
expect_idle
gui_click 1 "$box"
gui_gone Error || fail "the Error box did not close"
echo "empty path: Error box \"Failed to open binary file.\""

# Convert, then the Tip dialog; the outputs of INPUT in DIR must be those of
# the Linux build.
convert_expecting_tip() {
  local input=$1 dir=$2 outputs=()
  gui_click 1003 "$(gui_window Tarnwick)"
  local tip
  tip=$(gui_window Tip 60000) || fail "no Tip dialog after converting $input: $(gui_window Error 100 || true)"
  [ "$(gui_field 1008 "$tip" 6)" = "Convert finished!" ] || fail "the Tip dialog says: $tip"
  expect_idle
  shopt -s nullglob
  outputs=("$dir/${input%.*}"*.csv)
  shopt -u nullglob
  [ ${#outputs[@]} -gt 0 ] || fail "no outputs of $input in $dir"
  for output in "${outputs[@]}"; do
    cmp "$output" "$work/linux/$(basename "$output")" || fail "$(basename "$output") differs from the Linux output"
  done
  gui_click 1 "$tip"
  gui_gone Tip || fail "the Tip dialog did not close"
  echo "$input: Tip \"Convert finished!\", ${#outputs[@]} outputs in $(basename "$dir")/ as on Linux"
}

# A sample typed with '/' as the separator: the outputs go to the folder
# the program started in.
typed="Z:$work/samples/$sample"
gui_type Tarnwick 1001 "$typed" || fail "typing the path"
convert_expecting_tip "$sample" "$work/dialog"

# Browse, Cancel: the path field keeps its text.
gui_click 1000 "$(gui_window Tarnwick)"
open=$(gui_window Open) || fail "Browse did not open the file dialog"
[ "$(gui_field 1136 "$open" 6)" = "所有文件(*.*)" ] || fail "the file dialog's filter: $open"
gui_click 2 "$open"
gui_gone Open || fail "the file dialog did not close on Cancel"
[ "$(gui_field 1001 "$(gui_window Tarnwick)" 6)" = "$typed" ] || fail "Cancel changed the path field"
echo "Browse, Cancel: the path field kept its text"

# Browse, then each TEXT typed into the file dialog's name field and
# entered (a folder to go to, then names, quoted when several); prints the
# path field once the file dialog has closed.
browse_typing() {
  gui_click 1000 "$(gui_window Tarnwick)"
  local open text
  open=$(gui_window Open) || fail "Browse did not open the file dialog"
  gui_click 1148 "$open"
  for text in "$@"; do
    xdotool key ctrl+a
    xdotool type --delay 5 "$text"
    xdotool key Return
    sleep 0.3
  done
  gui_gone Open || fail "the file dialog did not close on Open"
  gui_field 1001 "$(gui_window Tarnwick)" 6
}

# Browse, a file: its full path in the field, its folder the current
# directory, where the outputs go.
browsed_path="Z:${work//\//\\}\\samples\\$browsed"
field=$(browse_typing "$browsed_path")
[ "$field" = "$browsed_path" ] || fail "the path field after Browse: $field"
convert_expecting_tip "$browsed" "$work/samples"

# The About item, second to last in the system menu (Alt+Space, then Up
# wraps to the last; Wine's own "About Wine" item shares its mnemonic).
gui_click 1001 "$main"
xdotool key alt+space
sleep 0.2
xdotool key Up Up Return
about=$(gui_window "About Tarnwick") || fail "the system menu did not open the About box"
grep -q $'\tTarnwick, Version '"$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"$'\t' <<<"$about" ||
  fail "the About box says: $about"
gui_click 1 "$about"
gui_gone "About Tarnwick" || fail "the About box did not close"
echo "system menu: the About box"

# The preview of the browsed capture, from the system menu (the item before
# About): it reads in the background and draws; CH1's colour must be on the
# screen, and the line under the picture names what it shows.
preview_title="Preview - $browsed"
gui_click 1001 "$main"
xdotool key alt+space
sleep 0.2
xdotool key Up Up Up Return
gui_window "$preview_title" >/dev/null || fail "the system menu did not open the preview"
for _ in $(seq 1 100); do
  preview=$(wine "$GUI_PROBE" --colour 0072B2 "$GUI_DESKTOP" "$preview_title")
  blue=$(awk -F '\t' '$1 == "colour" { print $2 }' <<<"$preview")
  [[ "$(gui_field 2 "$preview" 6)" == *" groups, "* && "${blue:-0}" -gt 100 ]] && break
  sleep 0.1
done
[[ "$(gui_field 2 "$preview" 6)" == *" groups, "* ]] || fail "the preview shows no figure: $preview"
[ "${blue:-0}" -gt 100 ] || fail "the preview drew $blue pixels in CH1's colour"
[ "$(gui_field 1 "$preview" 3)" = enabled ] || fail "Save PNG is not enabled: $preview"
# PREVIEW_SCREENSHOT=docs/preview-windows.png keeps a picture of it (the
# window opens at the desktop's top left corner, 900 x 600 pixels).
if [ -n "${PREVIEW_SCREENSHOT:-}" ]; then
  import -window root -crop 900x600+0+0 +repage -strip "$PREVIEW_SCREENSHOT"
fi
xdotool key alt+F4
gui_gone "$preview_title" || fail "the preview did not close"
echo "system menu: the preview of $browsed drawn ($blue pixels of CH1's colour)"

# A double-click on the path field previews a file that cannot be read:
# the window shows the code's text.
gui_click 1001 "$(gui_window Tarnwick)"
xdotool key End shift+Home
xdotool type --delay 5 "Z:$work/samples/missing.bin"
sleep 0.2
centre=$(gui_field 1001 "$(gui_window Tarnwick)" 5)
xdotool mousemove "${centre%,*}" "${centre#*,}" click --repeat 2 --delay 60 1
for _ in $(seq 1 100); do
  preview=$(gui_window "Preview - missing.bin") || fail "a double-click on the path field opened no preview"
  [ "$(gui_field 2 "$preview" 6)" = "Failed to open binary file." ] && break
  sleep 0.1
done
[ "$(gui_field 2 "$preview" 6)" = "Failed to open binary file." ] || fail "the preview of a missing file: $preview"
[ "$(gui_field 1 "$preview" 3)" = disabled ] || fail "Save PNG is enabled without a picture"
xdotool key alt+F4
gui_gone "Preview - missing.bin" || fail "the preview did not close"
echo "double-click: the preview of a missing file says \"Failed to open binary file.\""

# Several files chosen at once in the file dialog (a folder typed first, then
# quoted names): the path field shows the first and how many more; Convert
# runs them one after another, each writing beside its input, the title
# naming the running one. Esc during the long third stops it after a whole
# row and leaves the fourth unstarted; the summary says what became of each.
# (In the classic format, chosen until the Options window below: its files
# show how far a stopped job got.)
batch="$work/batch"
mkdir -p "$batch"
cp "$work/samples/version2.bin" "$work/samples/version3.bin" "$batch/"
head -c 100 /dev/zero >"$batch/short.bin"
cp "$work/stop/capture.bin" "$batch/big.bin"
batch_folder="Z:${batch//\//\\}"
field=$(browse_typing "$batch_folder" '"version2.bin" "short.bin" "big.bin" "version3.bin"')
[ "$field" = "$batch_folder\\version2.bin (+3 more)" ] || fail "the path field after choosing four files: $field"
gui_click 1003 "$(gui_window Tarnwick)"
running=$(gui_window "Tarnwick — 3 of 4: big.bin" 60000) || fail "no title \"Tarnwick — 3 of 4: big.bin\""
[ "$(gui_field 1003 "$running" 3)" = disabled ] || fail "Convert is enabled during the batch"
[ "$(gui_field 1012 "$running" 4)" = visible ] || fail "no progress bar during the batch"
deadline=$((SECONDS + 60))
until [ -s "$batch/big_Analog_Trace.csv" ]; do
  [ $SECONDS -lt $deadline ] || fail "big.bin wrote nothing in a minute"
  sleep 0.05
done
xdotool key Escape
summary=$(gui_window "Tarnwick — summary" 60000) || fail "no summary after Esc"
summary_text=$(gui_field 1040 "$summary" 6 | sed 's/\\n/\n/g')
for line in "Converted: 1 of 4" "Failed: 2" "  short.bin: Failed to read binary file." "  big.bin: Convert stopped." \
  "Not converted (cancelled): 1" "  version3.bin"; do
  grep -qxF "$line" <<<"$summary_text" || fail "the summary lacks \"$line\": $summary_text"
done
# Its button shows the folder in the desktop's file manager (Wine's Explorer
# names the window after the folder).
gui_click 1041 "$summary"
gui_window batch 30000 >/dev/null || fail "\"Open output folder\" showed no window of the folder"
wine "$GUI_PROBE" --close "$GUI_DESKTOP" batch
gui_gone batch || fail "the folder's window did not close"
[ "$(tail -c 2 "$batch/big_Analog_Trace.csv" | od -An -c | tr -d ' ')" = '\r\n' ] ||
  fail "Esc: big.bin's trace does not end on a whole line"
compgen -G "$batch/version3_*" >/dev/null && fail "the unstarted version3.bin was converted"
for output in "$work/linux"/version2*.csv; do
  cmp "$output" "$batch/$(basename "$output")" || fail "$(basename "$output") differs from the Linux output"
done
gui_click 1 "$summary"
gui_gone "Tarnwick — summary" || fail "the summary did not close"
expect_idle
[ "$(gui_field 1001 "$(gui_window Tarnwick)" 6)" = "$batch_folder\\version2.bin (+3 more)" ] ||
  fail "the batch changed the path field"
echo "four files chosen: the title \"Tarnwick — 3 of 4: big.bin\", Esc stopped big.bin on a whole row, the summary lists 1 converted, 2 failed, 1 not started and opens the folder"

# Drops, as the desktop's file manager makes them: a folder stands for the
# files in it that Tarnwick converts, in the order people read names; one
# file is taken as Browse takes it.
mkdir -p "$work/dropped"
: >"$work/dropped/run10.bin"
: >"$work/dropped/run2.BIN"
: >"$work/dropped/notes.txt"
dropped="Z:${work//\//\\}\\dropped"
# The path field must come to show EXPECTED after the drop of the PATHs.
expect_dropped() {
  local field
  wine "$GUI_PROBE" --drop "$GUI_DESKTOP" Tarnwick "${@:2}" || fail "the drop of ${*:2} was not made"
  for _ in $(seq 1 100); do
    field=$(gui_field 1001 "$(gui_window Tarnwick)" 6)
    [ "$field" = "$1" ] && return
    sleep 0.05
  done
  fail "the path field after the drop of ${*:2}: $field"
}
expect_dropped "$dropped\\run2.BIN (+1 more)" "$dropped"
expect_dropped "$dropped\\run10.bin" "$dropped\\run10.bin"
echo "drops: a folder gives its two captures, run2 first; one file is taken alone"

# The Options item, last in the system menu: a window made from the options
# table (ids from 1100 in table order: format, delimiter, decimal, channels,
# from, to, max-rows, excel, compression, overwrite, plot, plot-size,
# recurse), at the defaults.
open_options() {
  gui_click 1001 "$(gui_window Tarnwick)"
  xdotool key alt+space
  sleep 0.2
  xdotool key Up Return
  gui_window Options
}
options=$(open_options) || fail "the system menu did not open the Options window"
[ "$(grep -c $'\tComboBox\t' <<<"$options")" = 5 ] || fail "the Options window's lists: $options"
[ "$(grep -c $'\tEdit\t' <<<"$options")" = 5 ] || fail "the Options window's text fields: $options"
[ "$(gui_field 1110 "$options" 6)" = none ] || fail "the picture list shows: $options"
[ "$(gui_field 1100 "$options" 6)" = classic ] || fail "the format list shows: $options"
[ "$(gui_field 1101 "$options" 6)" = , ] || fail "the delimiter list shows: $options"
[ "$(gui_field 1107 "$options" 6)" = "Parts that fit Excel" ] || fail "the Excel box: $options"
[ "$(gui_field 1107 "$options" 7)" = unchecked ] || fail "the Excel box is checked: $options"
grep -q $'^-1\tStatic\t.*\tFormat\t' <<<"$options" || fail "the format list has no label: $options"
# csv from the drop-down list (its second item), then OK.
gui_click 1100 "$options"
sleep 0.3
xdotool key Down Return
deadline=$((SECONDS + 10))
until [ "$(gui_field 1100 "$(gui_window Options)" 6)" = csv ]; do
  [ $SECONDS -lt $deadline ] || fail "csv was not chosen: $(gui_window Options)"
  sleep 0.05
done
gui_click 1 "$(gui_window Options)"
gui_gone Options || fail "OK did not close the Options window"
ini=$(find "$WINEPREFIX/drive_c/users" -path '*/Tarnwick/tarnwick.ini' | head -n 1)
[ -n "$ini" ] || fail "no tarnwick.ini under %APPDATA%\\Tarnwick"
# The profile functions write UTF-16 or the ANSI code page; read either.
ini_text=$(iconv -f UTF-16 -t UTF-8 "$ini" 2>/dev/null || cat "$ini")
grep -q '^format=csv' <<<"$ini_text" || fail "tarnwick.ini holds: $ini_text"
grep -q '^delimiter' <<<"$ini_text" && fail "tarnwick.ini stores an option at its default: $ini_text"
echo "system menu: the Options window, csv chosen and stored in $(basename "$(dirname "$ini")")/tarnwick.ini"

# Enter in the path field ends the dialog and the program.
gui_click 1001 "$main"
xdotool key Return
gui_wait_exit 10 || fail "the program did not end on Enter"
echo "Enter in the path field ended the program"

# Started again, the program shows the stored choice; Cancel keeps it.
gui_start "$work/dialog" "$root/build-win/bin/tarnwick.exe" Tarnwick || fail "the main dialog did not open again"
options=$(open_options) || fail "the system menu did not open the Options window"
[ "$(gui_field 1100 "$options" 6)" = csv ] || fail "the stored format was not read back: $options"
gui_click 2 "$options"
gui_gone Options || fail "Cancel did not close the Options window"
echo "started again: the Options window shows the stored csv"

# A conversion with the stored choice writes the csv files of the Linux
# build's --format csv.
mkdir -p "$work/linux-csv"
(cd "$work/linux-csv" && "$root/build/bin/tarnwick-convert" --quiet --format csv "../samples/$sample") ||
  fail "the Linux build did not convert $sample to csv"
gui_type Tarnwick 1001 "$typed" || fail "typing the path"
gui_click 1003 "$(gui_window Tarnwick)"
tip=$(gui_window Tip 60000) || fail "no Tip dialog after converting to csv: $(gui_window Error 100 || true)"
gui_click 1 "$tip"
gui_gone Tip || fail "the Tip dialog did not close"
csv_outputs=0
for output in "$work/linux-csv"/*.csv; do
  cmp "$output" "$work/dialog/$(basename "$output")" || fail "$(basename "$output") differs from the Linux csv"
  csv_outputs=$((csv_outputs + 1))
done
[ $csv_outputs -gt 0 ] || fail "no csv outputs of $sample"
echo "$sample: converted with the stored csv, $csv_outputs files as on Linux"

# Browse opens in the folder of the last files chosen or dropped before the
# restart: a name alone is found there.
gui_click 1001 "$(gui_window Tarnwick)"
xdotool key ctrl+a BackSpace
field=$(browse_typing run2.BIN)
[ "$field" = "$dropped\\run2.BIN" ] || fail "Browse after a restart did not open the last folder: $field"
echo "started again: Browse opens in the last folder used"

gui_click 1001 "$(gui_window Tarnwick)"
xdotool key Return
gui_wait_exit 10 || fail "the program did not end on Enter"

step "all Windows tests passed"
