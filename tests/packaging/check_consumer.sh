#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then, against that prefix
# alone:
# - builds the consumer and the examples through find_package(tevrtp) and
#   through pkg-config, and runs them;
# - runs the installed programs with no environment at all (the rpath finds
#   the library, the stand-in trace library lies beside them), quiet by
#   default, and checks the UDP receiving example against tevrtp-send;
# - lets a host copy the stand-in from lib/tevrtp beside its executable.
# Arguments: build-dir consumer-dir examples-dir work-dir
set -euo pipefail
build=$1 consumer=$2 examples=$3 work=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
test -f "$prefix/include/tevrtp/tevrtp_export.h"
# The examples are built from their installed copy, with its CMakeLists.
installed_examples="$prefix/share/tevrtp/examples"
test -f "$installed_examples/CMakeLists.txt" || fail "examples not installed"
for f in "$examples"/*; do
  cmp -s "$f" "$installed_examples/$(basename "$f")" || fail "installed examples differ: $(basename "$f")"
done
examples=$installed_examples

# The CMake route: only CMAKE_PREFIX_PATH.
for project in "$consumer" "$examples"; do
  name=$(basename "$project")
  cmake -S "$project" -B "$work/cmake-$name" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure-$name.log"
  cmake --build "$work/cmake-$name" > "$work/build-$name.log"
done
"$work/cmake-consumer/tevrtp_consumer"
"$work/cmake-examples/fec_roundtrip"

# The repair pair over loopback: every unit whole despite the receiver's
# deliberate losses, through NACK/RTX and the adaptive FEC plan.
timeout 60 "$work/cmake-examples/repair_receiver" 0 > "$work/repair-rx.txt" &
repair_rx=$!
repair_port="" deadline=$((SECONDS + 30))
until [ -n "$repair_port" ]; do
  kill -0 "$repair_rx" 2>/dev/null || fail "repair_receiver ended before it listened: $(cat "$work/repair-rx.txt")"
  [ "$SECONDS" -lt "$deadline" ] || fail "repair_receiver did not listen within 30 s"
  sleep 0.05
  repair_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/repair-rx.txt")
done
timeout 60 "$work/cmake-examples/repair_sender" "$repair_port" > "$work/repair-tx.txt" || fail "repair_sender failed"
wait "$repair_rx" || fail "repair pair: $(cat "$work/repair-rx.txt") / $(cat "$work/repair-tx.txt")"
grep -q "resent [1-9]" "$work/repair-tx.txt" || fail "repair_sender resent nothing: $(cat "$work/repair-tx.txt")"
grep -q "round trip [0-9]" "$work/repair-tx.txt" || fail "repair_sender timed no round trip: $(cat "$work/repair-tx.txt")"

# The pkg-config route: PKG_CONFIG_PATH, and the library directory as rpath.
libdir=$(find "$prefix" -name tevrtp.pc -printf '%h\n' | head -n 1)
export PKG_CONFIG_PATH="$libdir"
pc() {
  # shellcheck disable=SC2046
  c++ -std=c++17 "$1" -o "$2" $(pkg-config --cflags --libs tevrtp) -Wl,-rpath,"$(pkg-config --variable=libdir tevrtp)"
}
pc "$consumer/main.cpp" "$work/pc-consumer" && "$work/pc-consumer"
pc "$examples/fec_roundtrip.cpp" "$work/pc-fec_roundtrip" && "$work/pc-fec_roundtrip"
# The library directory the .pc gives is the real one, not a path through
# lib/pkgconfig, so a runtime that ships no pkgconfig folder still finds it.
pc_libdir=$(pkg-config --variable=libdir tevrtp)
[ "$pc_libdir" = "$(cd "$prefix"/lib* && pwd -P)" ] || fail "pkg-config libdir $pc_libdir is not the library directory"
mv "$libdir" "$work/pkgconfig-moved"
"$work/pc-fec_roundtrip" > /dev/null || fail "the pkg-config rpath needs the pkgconfig folder"
mv "$work/pkgconfig-moved" "$libdir"

# A host copies the stand-in beside its executable and gets the lines.
cp "$prefix"/lib*/tevrtp/libdozevuvi.so "$work/"
TEVRTP_TRACE=info "$work/pc-fec_roundtrip" 2> "$work/host-trace.txt" > /dev/null
grep -q '^TEV Info: \[TevRtp\]: CMMRTPSessionBase::displayStatisticInfo' "$work/host-trace.txt" ||
  fail "a host with the copied stand-in got no trace lines"

[ -x "$prefix/bin/tevrtp-sim" ] || { echo "programs not built: installed programs not checked"; exit 0; }
readelf -d "$prefix/bin/tevrtp-sim" | grep -q 'R.*PATH.*\$ORIGIN/\.\./lib' || fail "tevrtp-sim has no \$ORIGIN rpath"
env -i "$prefix/bin/tevrtp-sim" --fec rs:10,4 --loss 0.05 --output "$work/sim.h264" > "$work/sim.txt" 2> "$work/sim-err.txt" ||
  fail "installed tevrtp-sim failed: $(cat "$work/sim-err.txt")"
[ ! -s "$work/sim-err.txt" ] || fail "installed tevrtp-sim is not quiet: $(head -3 "$work/sim-err.txt")"
grep -q "share/tevrtp/sample.h264" "$work/sim.txt" || fail "installed tevrtp-sim does not use its own sample"
env -i TEVRTP_TRACE=info "$prefix/bin/tevrtp-sim" > /dev/null 2> "$work/sim-info.txt"
grep -q '^TEV Info: ' "$work/sim-info.txt" || fail "installed tevrtp-sim finds no stand-in beside it"

# The UDP example against the installed sender: it must write what the
# simulation delivers over a lossless channel, byte for byte.
# Paced at twice real time: every datagram must arrive, and a burst would
# outrun a receiver the machine does not run for a moment.
timeout 120 "$work/cmake-examples/udp_receiver" 0 "$work/udp.h264" > "$work/udp.txt" &
rx=$!
port="" deadline=$((SECONDS + 60))
until [ -n "$port" ]; do
  kill -0 "$rx" 2>/dev/null || fail "udp_receiver ended before it listened: $(cat "$work/udp.txt")"
  [ "$SECONDS" -lt "$deadline" ] || fail "udp_receiver did not listen within 60 s"
  sleep 0.05
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/udp.txt")
done
timeout 120 env -i "$prefix/bin/tevrtp-send" --port "$port" --rtcp-port 0 --rate 2 > /dev/null ||
  fail "installed tevrtp-send failed"
wait "$rx" || fail "udp_receiver: $(cat "$work/udp.txt")"
env -i "$prefix/bin/tevrtp-sim" --output "$work/lossless.h264" > /dev/null
cmp -s "$work/lossless.h264" "$work/udp.h264" || fail "udp_receiver wrote other units: $(cat "$work/udp.txt")"
echo "installed tree: consumer, examples and programs ok"
