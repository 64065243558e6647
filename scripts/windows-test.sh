#!/usr/bin/env bash
# Cross-builds tevrtp.dll, the trace libraries and the whole GoogleTest suite
# for 32-bit (i686) or 64-bit (x86_64) Windows with mingw-w64, installs the
# DLL, its import libraries and the headers in a tree of the architecture's
# own (BUILD_DIR/install), then runs the suite under wine through ctest.
#   scripts/windows-test.sh [--arch i686|x86_64] [BUILD_DIR]
#       (default: i686 in build-win32; x86_64 in build-win64)
# Needs what scripts/install-windows-deps.sh installs. Every stage has a time
# limit; the exit status is non-zero when any stage fails. TEVRTP_JOBS sets
# the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

arch=i686
if [ "${1:-}" = "--arch" ]; then arch=${2:-}; shift 2; fi
case "$arch" in
  i686) default_build=build-win32 ;;
  x86_64) default_build=build-win64 ;;
  *) echo "unknown architecture '$arch': i686 or x86_64" >&2; exit 2 ;;
esac
build=${1:-$default_build}
jobs=${TEVRTP_JOBS:-$(nproc)}

for tool in "$arch-w64-mingw32-g++-posix" wine wineboot wineserver cmake; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "missing $tool: run scripts/install-windows-deps.sh" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] ||
  { echo "missing /usr/src/googletest: run scripts/install-windows-deps.sh" >&2; exit 1; }

mkdir -p "$build"
build=$(cd "$build" && pwd)
prefix=$build/wineprefix
emulator=$src/cmake/wine-emulator.sh

# The wine server of this prefix lingers a few seconds after the last
# program; end it so that nothing of this run outlives the script.
stop_wine() { WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

echo "configuring $build"
timeout 300 cmake -S "$src" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-$arch-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEVRTP_WERROR=ON -DTEVRTP_BUILD_TOOLS=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator;$prefix" \
  > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

# The first wine start creates the prefix; do it once here, not inside the
# parallel test discovery of the build. Then one wine server serves the whole
# run, and its service processes start here, outside any test.
echo "preparing the wine prefix"
timeout 400 "$emulator" "$prefix" cmd /c exit 0 >/dev/null 2>&1 ||
  { echo "wine could not start a program in $prefix" >&2; exit 1; }
WINEPREFIX=$prefix timeout 60 wineserver -w
WINEPREFIX=$prefix wineserver -p
timeout 120 "$emulator" "$prefix" cmd /c exit 0 >/dev/null 2>&1 ||
  { echo "wine could not start a program in $prefix" >&2; exit 1; }

echo "building"
timeout 2400 cmake --build "$build" -j "$jobs" > "$build/build.log" 2>&1 ||
  { grep -E -B2 -A8 'error|Error' "$build/build.log" | head -n 120; exit 1; }
for dll in "$build/lib/tevrtp.dll" "$build/tests/bin/dozevuvi.dll" "$build/tools/bin/dozevuvi.dll"; do
  [ -f "$dll" ] || { echo "not built: $dll" >&2; exit 1; }
done
echo "installing in $build/install"
rm -rf "$build/install"
timeout 300 cmake --install "$build" --prefix "$build/install" > "$build/install.log" 2>&1 ||
  { cat "$build/install.log"; exit 1; }

# A mingw host of the architecture built against the installed tree alone
# (find_package(tevrtp) in BUILD_DIR/install): the README's host flow, run
# under wine beside the installed DLL and stand-in trace library.
echo "building the README host flow against $build/install"
host=$build/installed-host
rm -rf "$host"
timeout 300 cmake -S "$src/examples" -B "$host" \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-$arch-mingw32.cmake" \
  -Dtevrtp_DIR="$build/install/lib/cmake/tevrtp" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator;$prefix" \
  > "$build/installed-host.log" 2>&1 &&
  timeout 300 cmake --build "$host" -j "$jobs" >> "$build/installed-host.log" 2>&1 ||
  { cat "$build/installed-host.log"; exit 1; }
cp "$build/install/bin/tevrtp.dll" "$build/install/bin/dozevuvi.dll" "$host/"
timeout 120 "$emulator" "$prefix" "$host/fec_roundtrip.exe" ||
  { echo "the README host flow failed against the installed $arch tree" >&2; exit 1; }

echo "testing under wine ($arch)"
rm -f "$prefix.wine-crashes"
cd "$build"
status=0
timeout 2400 ctest --output-on-failure -j "$jobs" --timeout 300 -LE msvc-host || status=$?
# Host programs built with the Microsoft C++ ABI against tevrtp.lib, when
# the configure step found their tools.
if [ -n "$(ctest -N -L msvc-host | sed -n 's/^ *Test *#[0-9]*: //p')" ]; then
  echo "MSVC-ABI host programs under wine"
  timeout 600 ctest --output-on-failure -j "$jobs" --timeout 300 -L msvc-host || status=$?
else
  echo "MSVC-ABI host programs skipped: $(grep -h 'MSVC-ABI host tests skipped' "$build/configure.log" ||
    echo 'not configured')"
fi
if [ -f "$prefix.wine-crashes" ]; then
  echo "wine itself failed $(wc -l < "$prefix.wine-crashes") time(s) (crashed, or could not start a program); those programs ran again"
fi
exit $status
