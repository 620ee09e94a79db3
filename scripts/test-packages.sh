#!/usr/bin/env bash
# Builds the packages (scripts/package.sh) and uses each as a user would:
#   1. the Debian package: lintian, then installed on this machine with
#      apt-get, its programs, Python module, desktop entry, file types,
#      manual pages and icons tried, and removed again without a file left
#      behind;
#   2. the Windows installer under Wine: a silent install, a conversion by
#      the installed tarnwick-convert.exe, the dialog started through the
#      registered "Open with" command with a log in its path field, and a
#      silent uninstall that leaves no file, key or PATH entry behind;
#   3. the portable zip: its converter converts.
# Installs and removes the package `tarnwick` on this machine: a copy
# installed before is removed too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib/wine.sh
source scripts/lib/wine-gui.sh
source scripts/lib/steps.sh

scripts/install-deps.sh dialog windows package
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-packages.XXXXXX")
deb_installed=0
cleanup() {
  [ "$deb_installed" = 1 ] && apt_get purge tarnwick >/dev/null 2>&1
  wine_prefix_end
  gui_end
  rm -rf "$work"
}
trap cleanup EXIT


step "packages, Wine prefix meanwhile"
gui_begin
wine_prefix_begin
scripts/package.sh
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
[ -n "$version" ] || fail "no version in the package build"
deb=$root/dist/tarnwick_${version}_amd64.deb
setup=$root/dist/tarnwick-${version}-windows-x64-setup.exe
portable=$root/dist/tarnwick-${version}-windows-x64-portable.zip
for package in "$deb" "$setup" "$portable"; do
  [ -f "$package" ] || fail "no $(basename "$package")"
done
# The window probe of the Windows tests: build-win holds it (package.sh
# builds the whole of build-win).

# The samples, and their outputs by the package build's own converter.
mkdir -p "$work/samples" "$work/expected"
build/bin/tarnwick-samplegen "$work/samples" 20000 >/dev/null
(cd "$work/expected" && "$root/build/bin/tarnwick-convert" --quiet ../samples/*)

# Converts every sample with the converter given, in a fresh folder DIR, and
# compares the outputs with the expected ones.
check_conversion() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && "$@" --quiet ../samples/*) || fail "$* failed"
  diff -r "$work/expected" "$dir" || fail "the outputs of $* differ"
  echo "$* converted $(ls "$work/samples" | wc -l) samples, outputs as expected"
}

# The version a converter prints, when it has --version.
check_version() {
  local printed
  # tarnwick-convert --version is checked whenever the converter has it; the
  # check becomes unconditional once every build has it.
  if printed=$("$@" --version 2>/dev/null); then
    grep -qF "$version" <<<"$printed" || fail "$* --version says: $printed"
    echo "$* --version: $printed"
  fi
}

step "lintian"
lintian --fail-on error --info "$deb" || fail "lintian found errors in $(basename "$deb")"

step "Debian package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libwxgtk3\.2' <<<"$depends" || fail "the dependencies lack wxWidgets: $depends"
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for needed in "python3 (>= $python_version~)" "python3 (<< " python3-numpy; do
  grep -qF "$needed" <<<"$depends" || fail "the dependencies lack $needed: $depends"
done
suggests=$(dpkg-deb -f "$deb" Suggests)
for suggested in python3-xarray python3-distributed; do
  grep -qF "$suggested" <<<"$suggests" || fail "the package does not suggest $suggested: $suggests"
done
echo "Version $version, Depends: $depends; Suggests: $(dpkg-deb -f "$deb" Suggests)"
apt_get install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
deb_installed=1
installed_files=$(dpkg -L tarnwick | while read -r path; do if [ ! -d "$path" ]; then echo "$path"; fi; done)
for program in tarnwick tarnwick-convert; do
  [ "$(command -v $program)" = /usr/bin/$program ] || fail "$program is not installed in /usr/bin"
done
check_version /usr/bin/tarnwick-convert
check_conversion "$work/deb" /usr/bin/tarnwick-convert
# The picture, drawn by the module the command loads from /usr/lib/tarnwick.
(cd "$work/deb" && /usr/bin/tarnwick-convert --quiet --format none --plot png ../samples/version2.bin) ||
  fail "tarnwick-convert --plot png failed"
[ "$(head -c 4 "$work/deb/version2.png" | tail -c 3)" = PNG ] || fail "the installed program wrote no PNG"
echo "/usr/bin/tarnwick-convert --plot png drew version2.png"
desktop-file-validate /usr/share/applications/tarnwick.desktop || fail "the desktop entry is not valid"
echo "the desktop entry is valid"
# File types as a GNOME file manager sees them (gio), by extension in any
# case and by the magic alone.
cp "$work/samples/measure.mlg" "$work/MEASURE.MLG"
cp "$work/samples/measure.mlg" "$work/measure-without-extension"
cp "$work/samples/samples.slg" "$work/samples-without-extension"
while read -r file type; do
  found=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$file")
  [ "$found" = "$type" ] || fail "xdg-mime: $file is $found, not $type"
  echo "xdg-mime: $(basename "$file") is $found"
done <<EOF
$work/samples/measure.mlg application/x-tarnwick-measurement-log
$work/MEASURE.MLG application/x-tarnwick-measurement-log
$work/measure-without-extension application/x-tarnwick-measurement-log
$work/samples/samples.slg application/x-tarnwick-sample-log
$work/samples-without-extension application/x-tarnwick-sample-log
EOF
for type in measurement-log sample-log; do
  grep -q "^application/x-tarnwick-$type=.*tarnwick.desktop" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop does not offer Tarnwick for $type files"
done
echo "the desktop offers Tarnwick for both log families"
# The manual pages as man shows them, without a warning of groff's (the
# command lintian uses).
for page in tarnwick tarnwick-convert; do
  path=$(man -w "$page") || fail "no manual page $page"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$path" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $path: $warnings"
done
man -P cat tarnwick-convert | grep -q -- '--plot-size' || fail "man tarnwick-convert does not describe --plot-size"
for size in 16x16 48x48 256x256 scalable; do
  ls /usr/share/icons/hicolor/$size/apps/tarnwick.* >/dev/null || fail "no $size icon"
done
echo "manual pages and icons installed"
# The installed dialog started on FILES, its Convert button pressed, until
# `done_yet` answers; then it is closed.
convert_in_dialog() {
  local done_yet=$1
  shift
  (cd "$work" && GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 exec /usr/bin/tarnwick "$@" >/dev/null 2>&1) &
  local dialog=$! window
  for _ in $(seq 1 500); do
    xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1 && break
    sleep 0.02
  done
  window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1) || fail "tarnwick $* opened no window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Convert, at its place in the template (217 x 84 dialog units).
  xdotool mousemove $((X + 109 * WIDTH / 217)) $((Y + 68 * HEIGHT / 84)) click 1
  for _ in $(seq 1 500); do
    $done_yet && break
    sleep 0.02
  done
  kill "$dialog" 2>/dev/null
  wait "$dialog" 2>/dev/null || true
}
# The installed dialog starts with the log in its path field: Convert alone
# writes its output beside it.
mkdir -p "$work/opened"
cp "$work/samples/measure.mlg" "$work/opened/"
tip_shown() { [ -s "$work/opened/measure.csv" ] && xdotool search --onlyvisible --name '^Tip$' >/dev/null 2>&1; }
convert_in_dialog tip_shown "$work/opened/measure.mlg"
cmp "$work/opened/measure.csv" "$work/expected/measure.csv" || fail "tarnwick FILE did not convert FILE beside itself"
echo "tarnwick FILE: converted beside the file with Convert alone"
# Several files, as "Open with" passes the files chosen in a file manager:
# Convert runs them as a batch, each beside itself, and ends on the summary
# (whose title, not ASCII, xdotool's --name does not match).
mkdir -p "$work/several"
cp "$work/samples/measure.mlg" "$work/samples/samples.slg" "$work/several/"
summary_shown() {
  for shown in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do xdotool getwindowname "$shown"; done |
    grep -q -- '— summary$'
}
convert_in_dialog summary_shown "$work/several/measure.mlg" "$work/several/samples.slg"
cmp "$work/several/measure.csv" "$work/expected/measure.csv" && cmp "$work/several/samples.csv" "$work/expected/samples.csv" ||
  fail "tarnwick FILE FILE did not convert both files beside themselves"
echo "tarnwick FILE FILE: both converted by one Convert, with the summary at the end"

# The Python module, as Debian's python3 imports it: from a folder outside
# the sources, without PYTHONPATH or the user's site folder (-I). It reads a
# sample as --info describes it, and its npz conversion holds the same
# arrays for numpy.
python_dir=/usr/lib/python3/dist-packages
ls "$python_dir"/tarnwick.cpython-*.so "$python_dir"/tarnwick.pyi >/dev/null ||
  fail "the Python module or its stubs are not in $python_dir"
mkdir -p "$work/python"
(cd "$work/python" && env -u PYTHONPATH /usr/bin/python3 -I - "$work/samples/version2.bin" <<'PYTHON') ||
import json, subprocess, sys
import numpy, tarnwick
path = sys.argv[1]
assert tarnwick.__file__.startswith("/usr/lib/python3/dist-packages/tarnwick."), tarnwick.__file__
capture = tarnwick.read(path)
facts = json.loads(subprocess.run(["/usr/bin/tarnwick-convert", "--info", "--json", path],
                                  check=True, capture_output=True, text=True).stdout)
assert [g["name"] for g in facts["groups"]] == list(capture.groups), (facts["groups"], list(capture.groups))
for group in facts["groups"]:
    read = capture.groups[group["name"]]
    assert len(read) == group["rows"] > 0, (group["name"], len(read), group["rows"])
    assert list(read.channels) == [c["name"] for c in group["channels"]], group["name"]
written = tarnwick.convert(path, ".", format="npz")
arrays = numpy.load(written[0])
analog = capture.groups["analog"]
assert numpy.array_equal(arrays["analog_time"], analog.time)
for name, values in analog.channels.items():
    assert numpy.array_equal(arrays["analog_" + name], values), name
print(f"python3: {tarnwick.__file__} read {len(analog)} rows of {', '.join(analog.channels)}, "
      f"as --info says and as its npz holds")
# With the suggested packages (the test group installs them): xarray and Dask.
dataset = capture.to_xarray()["analog"]
assert numpy.array_equal(dataset["CH1"].values, analog.channels["CH1"]) and dataset["time"].attrs["units"] == "s"
import os
os.mkdir("many")
records = tarnwick.convert_many([path], "many", format="sigrok")
assert records[0].code == 0 and os.path.abspath("many/version2.sr") in records[0].outputs, records
frame = tarnwick.read_many([path, path]).compute()
assert len(frame) == 2 * len(analog) and list(frame["file"].cat.categories) == [path]
print("python3: to_xarray, convert_many and read_many with Debian's xarray and Dask")
PYTHON
  fail "the installed Python module"

apt_get purge tarnwick >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
deb_installed=0
left=$(while read -r path; do if [ -e "$path" ]; then echo "$path"; fi; done <<<"$installed_files")
[ -z "$left" ] || fail "files left after removal: $left"
left=$(find "$python_dir" -maxdepth 2 -iname 'tarnwick*')
[ -z "$left" ] || fail "the Python module left after removal: $left"
found=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/samples/measure.mlg")
[ "$found" != application/x-tarnwick-measurement-log ] || fail "the file type is still known after removal"
echo "removed: none of its $(wc -l <<<"$installed_files") files left, its file types gone"

step "Windows installer under Wine"
wine_prefix_ready
# Every file of the prefix but Wine's temporary folders and the user's
# settings (%APPDATA%\Tarnwick: the options and the last folder the dialog
# used), which the uninstaller keeps, as a reinstall expects them.
prefix_files() {
  (cd "$WINEPREFIX/drive_c" &&
    find . \( -ipath './users/*/temp' -o -ipath './windows/temp' -o -ipath './users/*/AppData/Roaming/Tarnwick' \) \
      -prune -o -print | sort)
}
prefix_files >"$work/prefix-before"
# What the user had before: a PATH of their own and another program as the
# default for .mlg files. Both must be as they were after the uninstall.
user_path='C:\Tools;%USERPROFILE%\bin'
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null
wine reg add 'HKCU\Software\Classes\.mlg' /ve /d Other.Log /f >/dev/null
wine "$setup" /S /ADDTOPATH
installed=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' /v InstallLocation |
  tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ -n "$installed" ] || fail "the installer registered no uninstaller"
installed_unix=$(winepath -u "$installed")
for file in tarnwick.exe tarnwick-convert.exe Uninstall.exe; do
  [ -f "$installed_unix/$file" ] || fail "$file is not installed in $installed"
done
menu=$(winepath -u "$(wine cmd /c echo '%APPDATA%' | tr -d '\r')")/Microsoft/Windows/Start\ Menu/Programs
[ -f "$menu/Tarnwick.lnk" ] || fail "no Start-menu shortcut"
registered_version=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' \
  /v DisplayVersion | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "$registered_version" = "$version" ] || fail "the installer registered version $registered_version"
path_value=$(wine reg query 'HKCU\Environment' /v Path | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p')
grep -qiF "$installed" <<<"$path_value" || fail "/ADDTOPATH put nothing on the PATH: $path_value"
echo "installed $version into $installed with a Start-menu shortcut, its folder on the PATH"
check_version wine "$installed_unix/tarnwick-convert.exe"
check_conversion "$work/installed" wine "$installed_unix/tarnwick-convert.exe"

# "Open with Tarnwick" on a measurement log runs the registered command.
command=$(wine reg query 'HKCU\Software\Classes\Tarnwick.MeasurementLog\shell\open\command' /ve |
  tr -d '\r' | sed -n 's/.*REG_SZ *//p')
wine reg query 'HKCU\Software\Classes\.mlg\OpenWithProgids' /v Tarnwick.MeasurementLog >/dev/null ||
  fail ".mlg does not offer Tarnwick"
wine reg query 'HKCU\Software\Classes\.slg\OpenWithProgids' /v Tarnwick.SampleLog >/dev/null ||
  fail ".slg does not offer Tarnwick"
program=$(sed -n 's/^"\([^"]*\)" "%1"$/\1/p' <<<"$command")
[ "$program" = "$installed\\tarnwick.exe" ] || fail "the open command of .mlg files is: $command"
rm -rf "$work/opened"
mkdir -p "$work/opened"
cp "$work/samples/measure.mlg" "$work/opened/"
opened="Z:${work//\//\\}\\opened\\measure.mlg"
GUI_PROBE="$root/build-win/bin/window_probe.exe"
gui_start "$work" "$installed_unix/tarnwick.exe" Tarnwick "$opened" || fail "the installed dialog did not open"
field=$(gui_field 1001 "$(gui_window Tarnwick)" 6)
[ "$field" = "$opened" ] || fail "the path field holds '$field', not '$opened'"
echo "tarnwick.exe FILE: the path field holds $field"
gui_click 1003 "$(gui_window Tarnwick)"
tip=$(gui_window Tip 60000) || fail "no Tip after Convert: $(gui_window Error 100 || true)"
cmp "$work/opened/measure.csv" "$work/expected/measure.csv" || fail "tarnwick.exe FILE did not convert beside FILE"
echo "Convert wrote measure.csv beside the file, as on Linux"
gui_click 1 "$tip"
gui_gone Tip || fail "the Tip did not close"
gui_click 1001 "$(gui_window Tarnwick)"
xdotool key Return
gui_wait_exit 10 || fail "the dialog did not end on Enter"

# Two files on the command line (files dropped on tarnwick.exe or its
# shortcut): the field shows the first and the rest's number, Convert runs
# both and ends on the summary.
rm -rf "$work/several"
mkdir -p "$work/several"
cp "$work/samples/measure.mlg" "$work/samples/samples.slg" "$work/several/"
first="Z:${work//\//\\}\\several\\measure.mlg"
second="Z:${work//\//\\}\\several\\samples.slg"
gui_start "$work" "$installed_unix/tarnwick.exe" Tarnwick "$first" "$second" || fail "tarnwick.exe FILE FILE did not open"
field=$(gui_field 1001 "$(gui_window Tarnwick)" 6)
[ "$field" = "$first (+1 more)" ] || fail "with two files the path field holds '$field'"
gui_click 1003 "$(gui_window Tarnwick)"
summary=$(gui_window "Tarnwick — summary" 60000) || fail "no summary after Convert of two files"
cmp "$work/several/measure.csv" "$work/expected/measure.csv" && cmp "$work/several/samples.csv" "$work/expected/samples.csv" ||
  fail "tarnwick.exe FILE FILE did not convert both beside themselves"
gui_click 1 "$summary"
gui_gone "Tarnwick — summary" || fail "the summary did not close"
gui_click 1001 "$(gui_window Tarnwick)"
xdotool key Return
gui_wait_exit 10 || fail "the dialog did not end on Enter"
echo "tarnwick.exe FILE FILE: the field shows the first (+1 more), Convert converted both, the summary followed"

wine "$installed_unix/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for the folder to go.
deadline=$((SECONDS + 30))
while [ -e "$installed_unix" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
[ ! -e "$installed_unix" ] || fail "the uninstaller left $installed: $(ls -A "$installed_unix")"
prefix_files >"$work/prefix-after"
diff "$work/prefix-before" "$work/prefix-after" || fail "the uninstaller left files behind (above)"
for key in 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' 'Software\Classes\Tarnwick.MeasurementLog' \
  'Software\Classes\Tarnwick.SampleLog' 'Software\Classes\Applications\tarnwick.exe' \
  'Software\Classes\.mlg\OpenWithProgids' 'Software\Classes\.slg'; do
  if wine reg query "HKCU\\$key" >/dev/null 2>&1; then fail "the uninstaller left HKCU\\$key"; fi
done
mlg_default=$(wine reg query 'HKCU\Software\Classes\.mlg' /ve | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "$mlg_default" = Other.Log ] || fail "the default program of .mlg files is now '$mlg_default'"
path_value=$(wine reg query 'HKCU\Environment' /v Path | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p')
[ "$path_value" = "$user_path" ] || fail "the PATH after the uninstall: '$path_value', before: '$user_path'"
echo "uninstalled: no file, registry key or PATH entry of its own left; the user's PATH and .mlg default kept"

step "portable zip"
unzip -q "$portable" -d "$work/portable"
portable_dir="$work/portable/$(basename "$portable" .zip)"
for file in tarnwick.exe tarnwick-convert.exe; do
  [ -f "$portable_dir/$file" ] || fail "$file is not in the zip"
done
check_conversion "$work/portable-out" wine "$portable_dir/tarnwick-convert.exe"

step "all package tests passed"
