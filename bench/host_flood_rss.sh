#!/usr/bin/env bash
# Peak memory and CPU of tevrtp-recv (and tevrtp-send) under the floods of
# the hostile-network cases, against a clean run: a measurement, not a
# test. Loopback only; each flood bounded by its count.
#   bash bench/host_flood_rss.sh [build-dir]
# Prints one row per case: datagrams sent at the program, its peak RSS, its
# CPU time per flood datagram, and what its report counted.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/tools/bin
flood=tests/tools/hostile_flood.py
sample=data/sample.h264
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run_recv KIND COUNT [LOOPS]: a 4 s stream at --rate 1 with the flood
# racing it; with LOOPS, the sample sent LOOPS times at --rate 10 (a stream
# of LOOPS x 4 s) and written to --output, without a flood.
run_recv() {
  local kind=$1 count=$2 loops=${3:-} port
  local send_args=() recv_args=(--reference "$sample")
  [ -z "$loops" ] || send_args=(--loop "$loops" --rate 10)
  [ -z "$loops" ] || recv_args=(--output "$work/out.h264")
  rm -f "$work/pf"
  /usr/bin/time -f '%M %U %S' -o "$work/time" "$bin/tevrtp-recv" --port 0 --port-file "$work/pf" --rtcp-to 0 \
    "${recv_args[@]}" --idle 1000 --duration 600 --json "$work/r.json" > /dev/null 2>&1 &
  local rx=$!
  until [ -s "$work/pf" ]; do sleep 0.02; done
  port=$(cat "$work/pf")
  "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 "${send_args[@]}" > /dev/null 2>&1 &
  local tx=$!
  [ "$count" = 0 ] || python3 "$flood" "$kind" "$count" "$port" > /dev/null
  wait "$tx"
  wait "$rx" || true
  python3 - "$work/time" "$work/r.json" "$kind${loops:+ x$loops}" "$count" <<'PY'
import json, sys
rss_kib, user, system = open(sys.argv[1]).read().split()[:3]
r = json.load(open(sys.argv[2]))
count = int(sys.argv[4])
cpu_us = (float(user) + float(system)) * 1e6
per = "%.1f" % (cpu_us / count) if count >= 100 else "-"  # a run's own CPU hides a few
refused = sum(r.get("refused", {}).values())
print("| tevrtp-recv | %-10s | %7d | %8.1f | %6s | %4d | %7d |" % (
    sys.argv[3] if count else sys.argv[3].replace("none", "clean"), count, int(rss_kib) / 1024.0, per, r["media_packets_received"], refused))
PY
}

# run_send COUNT: malformed RTCP at the sender's RTCP port during a stream.
run_send() {
  local count=$1 port
  # A port the system just handed out and took back: free for the sender.
  port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  /usr/bin/time -f '%M %U %S' -o "$work/time" "$bin/tevrtp-send" --input "$sample" --port 9 --rtcp-port "$port" \
    --linger 500 --json "$work/s.json" > /dev/null 2>&1 &
  local tx=$!
  sleep 0.5
  [ "$count" = 0 ] || python3 "$flood" bad-rtcp "$count" "$port" > /dev/null
  wait "$tx"
  python3 - "$work/time" "$work/s.json" "$count" <<'PY'
import json, sys
rss_kib, user, system = open(sys.argv[1]).read().split()[:3]
r = json.load(open(sys.argv[2]))
count = int(sys.argv[3])
per = "%.1f" % ((float(user) + float(system)) * 1e6 / count) if count >= 100 else "-"
print("| tevrtp-send | %-10s | %7d | %8.1f | %6s | %4s | %7s |" % (
    "bad-rtcp" if count else "clean", count, int(rss_kib) / 1024.0, per, "-", r.get("refused", {}).get("rtcp_malformed", -1)))
PY
}

echo "| program | flood | datagrams | peak RSS MiB | CPU us each | media received | refused |"
echo "|---|---|---:|---:|---:|---:|---:|"
run_recv none 0
run_recv big 5000
run_recv big-one 5000
run_recv small 150000
run_recv small-one 150000
run_recv spoof 150000
run_recv spoof 300000
run_recv none 0 25
run_recv none 0 100
run_recv bad-rtcp 100000
run_recv stranger 1
run_send 0
run_send 100000
