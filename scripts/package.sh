#!/usr/bin/env bash
# Builds every package of Tarnwick into dist/, each named with the version:
#   tarnwick_VERSION_amd64.deb                    Debian package (Debian 12)
#   tarnwick-VERSION-windows-x64-setup.exe        Windows installer (NSIS)
#   tarnwick-VERSION-windows-x64-portable.zip     Windows programs, no installer
# from the release builds build/ (Linux, with Debian's hardening flags) and
# build-win/ (Windows), made here when missing and brought up to date. The
# packages take the installed files alone, never the tests or benchmarks a
# build may also hold.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh dialog windows package

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Linux.
linux=build
if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$linux/CMakeCache.txt"; then
  echo "package.sh: $linux is not a release build; remove it or configure it with -DCMAKE_BUILD_TYPE=Release" >&2
  exit 1
fi
cmake --build "$linux" -j2
(cd "$linux" && rm -rf packages && cpack -G DEB >/dev/null)

# Windows: the portable zip and the installer of the same installed files.
windows=build-win
scripts/build-windows.sh
(cd "$windows" && rm -rf packages && cpack -G ZIP >/dev/null)
cmake --build "$windows" --target installer

rm -rf dist
mkdir -p dist
cp "$linux"/packages/*.deb "$windows"/packages/*.zip "$windows"/installer/*-setup.exe dist/
echo "Packages in $root/dist:"
ls -l dist
