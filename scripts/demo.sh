#!/usr/bin/env bash
# The main job: builds the library and its host programs, then runs the
# end-to-end simulation on the bundled sample (RS FEC over a bursty channel).
# Extra arguments go to tevrtp-sim. One line per stage before the report;
# the build's output goes to a log, shown when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TEVRTP_DEMO_BUILD:-build}
took() { local s=$((SECONDS - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

start=$SECONDS
printf '[1/3] configure %s:' "$build"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTEVRTP_BUILD_TESTS=OFF > "$build/demo-configure.log" 2>&1 ||
  { printf ' FAILED\n'; cat "$build/demo-configure.log"; exit 1; }
printf ' done (%s)\n' "$(took "$start")"

start=$SECONDS
printf '[2/3] build the library and tevrtp-sim (log: %s/demo-build.log):' "$build"
cmake --build "$build" -j "$(nproc)" > "$build/demo-build.log" 2>&1 ||
  { printf ' FAILED\n'; tail -n 40 "$build/demo-build.log"; exit 1; }
printf ' done (%s)\n' "$(took "$start")"

if [ $# -eq 0 ]; then set -- --fec rs:10,4 --loss 0.05 --burst 3 --seed 1; fi
echo "[3/3] tevrtp-sim $*"
exec "$build/tools/bin/tevrtp-sim" "$@"
