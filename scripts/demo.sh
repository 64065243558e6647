#!/usr/bin/env bash
# The main job: builds the library and its host programs, then runs the
# end-to-end simulation on the bundled sample (RS FEC over a bursty channel).
# Extra arguments go to tevrtp-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TEVRTP_DEMO_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTEVRTP_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" > "$build/demo-build.log" 2>&1 ||
  { tail -n 40 "$build/demo-build.log"; exit 1; }
if [ -x "$build/tools/bin/tevrtp-sim" ]; then
  if [ $# -eq 0 ]; then set -- --fec rs:10,4 --loss 0.05 --burst 3 --seed 1; fi
  exec "$build/tools/bin/tevrtp-sim" "$@"
fi
exec "$build/tools/bin/tevrtp-example-host" "$@"
