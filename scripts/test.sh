#!/usr/bin/env bash
# The test command: builds the library and runs every suite.
#   1. plain build (warnings as errors) and the whole ctest suite
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build, whole suite
#   3. ThreadSanitizer build, the tests labelled "thread"
#   4. the 32-bit Windows DLL (i686) under wine, then the host programs built
#      with the Microsoft C++ ABI against its tevrtp.lib
#   5. the same for the 64-bit Windows DLL (x86_64) under wine64
#      Stages 4 and 5 need what scripts/install-windows-deps.sh installs (the
#      README's test command runs it); without it each says what is missing.
#      TEVRTP_SKIP_WINDOWS=1 skips both.
#   6. every libFuzzer target for TEVRTP_FUZZ_SECONDS (default 45) each, when
#      clang is installed (TEVRTP_FUZZ_SECONDS=0 skips it)
# Each stage is one line: what it does as it goes (configure, build, test)
# and its result; a skipped stage says why. Logs of every step stay beside
# the build directories; a failure prints the part that matters. The
# script stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TEVRTP_JOBS:-$(nproc)}
out=${TEVRTP_BUILD_ROOT:-build-ci}
stages=6 stage_no=0 stage_start=$SECONDS

took() { local s=$((SECONDS - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }
stage() { stage_no=$((stage_no + 1)); stage_start=$SECONDS; printf '[%d/%d] %s:' "$stage_no" "$stages" "$*"; }
part() { printf ' %s' "$*"; }
stage_done() { printf ' %s; %s in all\n' "$*" "$(took "$stage_start")"; }
skipped() { stage_no=$((stage_no + 1)); printf '[%d/%d] %s\n' "$stage_no" "$stages" "$*"; }
failed() { printf ' FAILED\n'; }

# The "N tests passed" of a ctest log, or its failures and where the log is.
ctest_result() {  # log status
  local log=$1 status=$2 total
  # Summed: the Windows stage runs ctest twice (the MSVC-ABI hosts apart).
  total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | awk '{ n += $1 } END { if (NR) print n }')
  if [ "$status" = 0 ] && [ -n "$total" ]; then stage_done "$total tests passed"; return 0; fi
  failed
  # Each failed test's output in full, up to the next test's line: a
  # sanitizer's report comes after the test framework's own summary.
  awk '/\*\*\*(Failed|Timeout|Exception)/ { p = 1; print; next } p && /Test +#[0-9]+:/ { p = 0 } p' "$log" |
    head -n 150 || true
  sed -n '/tests passed,/,$p' "$log"
  echo "full log: $log"
  return 1
}

run_suite() {  # dir, cmake args..., -- ctest args...   (TARGET= limits the build)
  local dir=$1; shift
  local cmake_args=() ctest_args=() t status=0
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  mkdir -p "$dir"
  part "configure,"
  cmake -S . -B "$dir" -DTEVRTP_WERROR=ON "${cmake_args[@]}" > "$dir.configure.log" 2>&1 ||
    { failed; cat "$dir.configure.log"; return 1; }
  t=$SECONDS
  part "build"
  cmake --build "$dir" -j "$jobs" ${TARGET:+--target "$TARGET"} > "$dir.build.log" 2>&1 ||
    { failed; grep -E -B2 -A8 'error|Error' "$dir.build.log" | head -n 120; return 1; }
  part "($(took "$t")), test:"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900 "${ctest_args[@]}") > "$dir.test.log" 2>&1 ||
    status=$?
  ctest_result "$dir.test.log" "$status"
}

# Why the Windows stage of an architecture cannot run here, or nothing when
# it can.
windows_missing() {  # arch
  local arch=$1
  [ "${TEVRTP_SKIP_WINDOWS:-0}" = 1 ] && { echo "TEVRTP_SKIP_WINDOWS=1"; return; }
  command -v "$arch-w64-mingw32-g++-posix" >/dev/null 2>&1 ||
    { echo "$arch-w64-mingw32-g++ not found; run scripts/install-windows-deps.sh"; return; }
  command -v wine >/dev/null 2>&1 || { echo "wine not found; run scripts/install-windows-deps.sh"; return; }
  if [ "$arch" = x86_64 ] && [ ! -x /usr/lib/wine/wine64 ]; then
    echo "wine64 not found; run scripts/install-windows-deps.sh"; return
  fi
  [ -f /usr/src/googletest/CMakeLists.txt ] ||
    { echo "GoogleTest sources not found; run scripts/install-windows-deps.sh"; return; }
  true
}

# The MSVC-ABI host programs of an architecture need these besides.
msvc_host_missing() {  # arch
  local arch=$1 tool missing=""
  for tool in clang++ lld-link llvm-dlltool; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  [ -f /usr/include/wine/wine/msvcrt/stdio.h ] || missing="$missing libwine-dev"
  case "$arch" in
    i686) [ -f /usr/lib/i386-linux-gnu/wine/i386-windows/libmsvcrt.a ] || missing="$missing libwine-dev:i386" ;;
    x86_64) [ -f /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/libmsvcrt.a ] || missing="$missing libwine-dev:amd64" ;;
  esac
  echo "$missing"
}

windows_stage() {  # arch, bits, build dir name
  local arch=$1 bits=$2 dir=$3 why missing status=0
  why=$(windows_missing "$arch")
  if [ -n "$why" ]; then
    skipped "$bits-bit Windows stage skipped: $why"
    return 0
  fi
  stage "$bits-bit Windows DLL ($arch) under wine"
  missing=$(msvc_host_missing "$arch")
  part "configure, build, install, test under wine:"
  TEVRTP_JOBS=$jobs scripts/windows-test.sh --arch "$arch" "$out/$dir" > "$out/$dir.log" 2>&1 || status=$?
  ctest_result "$out/$dir.log" "$status"
  [ -z "$missing" ] || echo "      MSVC-ABI host stage skipped: missing$missing (scripts/install-windows-deps.sh)"
}

mkdir -p "$out"
echo "tevrtp tests: logs under $out/"

stage "plain build"
run_suite "$out/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo

stage "address and undefined-behaviour sanitizers"
run_suite "$out/asan" -DCMAKE_BUILD_TYPE=Debug "-DTEVRTP_SANITIZE=address;undefined" \
  -- -LE no-sanitizer

stage "thread sanitizer"
TARGET=tevrtp_thread_tests run_suite "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEVRTP_SANITIZE=thread \
  -DTEVRTP_BUILD_TOOLS=OFF -- -L thread

windows_stage i686 32 win32
windows_stage x86_64 64 win64

fuzz_seconds=${TEVRTP_FUZZ_SECONDS:-45}
if [ "$fuzz_seconds" = 0 ]; then
  skipped "fuzzing skipped: TEVRTP_FUZZ_SECONDS=0"
elif ! command -v clang++ >/dev/null 2>&1; then
  skipped "fuzzing skipped: clang++ not found; run scripts/install-deps.sh"
else
  stage "libFuzzer targets, ${fuzz_seconds}s each"
  part "build, run:"
  status=0
  FUZZ_SECONDS=$fuzz_seconds FUZZ_BUILD_DIR="$out/fuzz" scripts/fuzz.sh > "$out/fuzz.log" 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    stage_done "$(grep -c ' ok$' "$out/fuzz.log") targets without a finding"
  else
    failed
    tail -n 100 "$out/fuzz.log"
    exit 1
  fi
fi

echo "all suites passed"
