#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs. Groups: core (always), and any
# of: dialog, windows, fuzz, package, icon, test, python. "all" takes every group.
set -euo pipefail

packages=(cmake ninja-build ccache g++ pkg-config libgtest-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libcairo2-dev libfreetype-dev)
for group in "$@"; do
  case "$group" in
    dialog|all) packages+=(libwxgtk3.2-dev xvfb xauth xdotool imagemagick openbox x11-utils) ;;&
    # Wine's font and X11 packages are only recommended by it: named here so
    # that dialogs look as on Windows without the recommended rest.
    windows|all) packages+=(mingw-w64 g++-mingw-w64-x86-64-posix googletest libz-mingw-w64-dev wine fonts-wine
                            libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1
                            xvfb xauth xdotool imagemagick) ;;&
    fuzz|all) packages+=(clang libclang-rt-14-dev) ;;&
    # Building the packages (scripts/package.sh; the Debian package holds the
    # Python module) and checking them (scripts/test-packages.sh; gio answers
    # xdg-mime as on a GNOME desktop).
    package|all) packages+=(dpkg-dev lintian nsis zip unzip desktop-file-utils shared-mime-info xdg-utils
                            libglib2.0-bin man-db pybind11-dev python3-dev python3-numpy) ;;&
    # ImageMagick's SVG reader, for scripts/make-icon.sh.
    icon|all) packages+=(imagemagick libmagickcore-6.q16-6-extra) ;;&
    # The independent readers of the exports' end-to-end tests: h5py and
    # h5dump the HDF5 files; Node.js and npm the parquet readers (DuckDB,
    # hyparquet), which the test installs; sigrok-cli and PulseView the sigrok
    # session files; xarray and Dask for the Python module's to_xarray,
    # convert_many and read_many.
    test|all) packages+=(python3-numpy python3-scipy python3-pandas python3-pytest octave python3-h5py hdf5-tools
                         nodejs npm sigrok-cli pulseview python3-xarray python3-dask python3-distributed) ;;&
    # The Python module, its tests and `pip install .` (offline, for Debian's python3).
    python|all) packages+=(pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas python3-h5py python3-setuptools
                           python3-pip python3-wheel) ;;&
    core|dialog|windows|fuzz|package|icon|test|python|all) ;;
    *) echo "install-deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

# A package counts as installed when an installed package provides it too
# (a Node.js build that carries its own npm).
provided=$(dpkg-query -W -f='${Status} ${Provides}\n' 2>/dev/null | sed -n 's/^install ok installed //p' | tr ',' '\n' | awk '{print $1}')
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    grep -qx "$package" <<<"$provided" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
