#!/usr/bin/env bash
# Builds every package of Tarnwick into dist/, each named with the version:
#   tarnwick_VERSION_amd64.deb                    Debian package (Debian 12)
#   tarnwick-VERSION-windows-x64-setup.exe        Windows installer (NSIS)
#   tarnwick-VERSION-windows-x64-portable.zip     Windows programs, no installer
# from release builds of the programs alone (no tests) in build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh dialog windows package

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
release=(--no-warn-unused-cli -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=OFF "${launcher[@]}")

# Linux: Debian's hardening flags (-O3 of the release build still wins over
# their -O2), installed under /usr. The fortified C library marks more
# results as not to be ignored: those warnings are shown, not fatal.
linux=build-package/linux
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cmake -S . -B "$linux" "${release[@]}" -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -Wno-error=unused-result" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$linux" -j2
(cd "$linux" && cpack -G DEB >/dev/null)

# Windows: the portable zip and the installer of the same installed files.
windows=build-package/windows
cmake -S . -B "$windows" "${release[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$windows" -j2
(cd "$windows" && cpack -G ZIP >/dev/null)
cmake --build "$windows" --target installer

rm -rf dist
mkdir -p dist
cp "$linux"/packages/*.deb "$windows"/packages/*.zip "$windows"/installer/*-setup.exe dist/
echo "Packages in $root/dist:"
ls -l dist
