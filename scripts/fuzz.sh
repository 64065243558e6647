#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer) in a build directory of their own and runs each one for a
# bounded time over a copy of its committed seed corpus.
#
#   scripts/fuzz.sh                 every target, FUZZ_SECONDS each
#   scripts/fuzz.sh fuzz_rtcp ...   only the named targets
#   scripts/fuzz.sh --seeds         rewrite fuzz/corpus/ from the seed program
#
# Environment: FUZZ_SECONDS (default 60) per target, FUZZ_SEED (default 1),
# FUZZ_BUILD_DIR (default build-fuzz), FUZZ_WERROR (default OFF; ON makes the
# library's clang warnings errors too, the fuzz targets always build with
# -Werror). Exits non-zero when a target crashes, leaks or breaks an
# invariant; the input that did it is kept under $FUZZ_BUILD_DIR/fuzz/artifacts/.
# Prints executions per second and total executions per target.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
seed=${FUZZ_SEED:-1}
build=${FUZZ_BUILD_DIR:-build-fuzz}
bin="$build/fuzz/bin"

configure_and_build() {
  command -v clang++ >/dev/null 2>&1 || { echo "fuzz.sh: clang++ is required" >&2; exit 2; }
  mkdir -p "$build"
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTEVRTP_WERROR="${FUZZ_WERROR:-OFF}" -DTEVRTP_BUILD_FUZZ=ON "-DTEVRTP_SANITIZE=address;undefined" \
    -DTEVRTP_BUILD_TESTS=OFF -DTEVRTP_BUILD_TOOLS=OFF > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
  cmake --build "$build" -j "$(nproc)" --target tevrtp_fuzzers tevrtp_fuzz_seeds \
    > "$build/build.log" 2>&1 ||
    { grep -E -B2 -A8 'error|Error' "$build/build.log" | head -n 120; exit 1; }
}

stat_of() {  # log, stat name
  sed -n "s/^stat::$2: *//p" "$1" | tail -n 1
}

run_target() {  # name
  local name=$1 work="$build/fuzz/work/$1" artifacts="$build/fuzz/artifacts"
  local log="$build/fuzz/$1.log"
  rm -rf "$work"
  mkdir -p "$work" "$artifacts"
  if [ -d "fuzz/corpus/$name" ]; then cp fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true; fi
  local rc=0 max_len=4096
  # A receive script needs room for a few full-size datagrams.
  [ "$name" = fuzz_receive_path ] && max_len=8192
  "$bin/$name" "$work" -max_total_time="$seconds" -seed="$seed" -max_len="$max_len" -timeout=25 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
    > "$log" 2>&1 || rc=$?
  local execs rate
  execs=$(stat_of "$log" number_of_executed_units)
  rate=$(stat_of "$log" average_exec_per_sec)
  printf '%-20s %10s execs %8s exec/s  corpus %s files  %s\n' "$name" "${execs:-?}" "${rate:-?}" \
    "$(find "$work" -type f | wc -l)" "$([ $rc -eq 0 ] && echo ok || echo FAILED)"
  if [ $rc -ne 0 ]; then
    grep -E -A40 'ERROR|invariant broken|runtime error' "$log" | head -n 80
    return 1
  fi
}

configure_and_build

if [ "${1:-}" = "--seeds" ]; then
  "$bin/tevrtp_fuzz_seeds" fuzz/corpus
  echo "seed corpora written to fuzz/corpus/"
  exit 0
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi

echo "fuzzing ${#targets[@]} targets, ${seconds}s each, seed $seed"
failed=0
for t in "${targets[@]}"; do run_target "$t" || failed=1; done
exit $failed
