#!/usr/bin/env bash
# The test command: builds the library and runs every suite.
#   1. plain build (warnings as errors) and the whole ctest suite
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build, whole suite
#   3. ThreadSanitizer build, the tests labelled "thread"
#   4. the 32-bit Windows DLL under wine, when its tool chain is installed
#      (TEVRTP_SKIP_WINDOWS=1 skips it), then the host programs built with
#      the Microsoft C++ ABI against tevrtp.lib, when clang, lld-link,
#      llvm-dlltool and libwine-dev:i386 are installed
#   5. every libFuzzer target for TEVRTP_FUZZ_SECONDS (default 45) each, when
#      clang is installed (TEVRTP_FUZZ_SECONDS=0 skips it)
# Each stage prints ctest's own summary; the script stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
out=${TEVRTP_BUILD_ROOT:-build-ci}

stage() { printf '\n=== %s\n' "$*"; }

run_suite() {  # dir, cmake args..., -- ctest args...   (TARGET= limits the build)
  local dir=$1; shift
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DTEVRTP_WERROR=ON "${cmake_args[@]}" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" ${TARGET:+--target "$TARGET"} > "$dir.build.log" 2>&1 ||
    { grep -E -B2 -A8 'error|Error' "$dir.build.log" | head -n 120; return 1; }
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900 "${ctest_args[@]}")
}

mkdir -p "$out"

stage "plain build"
run_suite "$out/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo

stage "address and undefined-behaviour sanitizers"
run_suite "$out/asan" -DCMAKE_BUILD_TYPE=Debug "-DTEVRTP_SANITIZE=address;undefined" \
  -- -LE no-sanitizer

stage "thread sanitizer"
TARGET=tevrtp_thread_tests run_suite "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEVRTP_SANITIZE=thread \
  -DTEVRTP_BUILD_TOOLS=OFF -- -L thread

if [ "${TEVRTP_SKIP_WINDOWS:-0}" != 1 ] && [ -x scripts/windows-test.sh ] &&
   command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
  stage "32-bit Windows DLL under wine"
  missing=""
  for tool in clang++ lld-link llvm-dlltool; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  [ -f /usr/include/wine/wine/msvcrt/stdio.h ] || missing="$missing libwine-dev:i386"
  [ -z "$missing" ] || echo "MSVC-ABI host stage skipped: missing$missing (scripts/install-windows-deps.sh)"
  scripts/windows-test.sh "$out/win32"
fi

fuzz_seconds=${TEVRTP_FUZZ_SECONDS:-45}
if [ "$fuzz_seconds" != 0 ] && command -v clang++ >/dev/null 2>&1; then
  stage "libFuzzer targets, ${fuzz_seconds}s each"
  FUZZ_SECONDS=$fuzz_seconds FUZZ_BUILD_DIR="$out/fuzz" scripts/fuzz.sh
fi

stage "all suites passed"
