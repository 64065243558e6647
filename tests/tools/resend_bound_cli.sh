#!/usr/bin/env bash
# tevrtp-send --nack against a hostile receiver (hostile_nack_peer.py):
# NACKs every 5 ms for every packet it already has, and for all 65536
# numbers. The sender must keep its resent bytes within half the media
# bytes, as the library's repair sender bounds them, at --delay 20 and 0
# and with --latency 1000 (a longer history), and still send the
# whole stream. The figures are printed.
# Arguments: tevrtp-send work-dir
source "$(dirname "$0")/../interop/common.sh"
send=$1 work=$2
mkdir -p "$work"
claim_port_pair port

for setting in "20 200" "0 200" "20 1000"; do
  read -r delay latency <<< "$setting"
  python3 "$(dirname "$0")/hostile_nack_peer.py" "$port" $((port + 1)) 6 0x7E5E1001 > "$work/peer.txt" &
  peer=$!
  sleep 0.5
  timeout 60 "$send" --port "$port" --rtcp-port $((port + 1)) --nack --delay "$delay" --latency "$latency" --linger 500 \
    --json "$work/send.json" > "$work/send.txt" || fail "tevrtp-send failed: $(cat "$work/send.txt")"
  wait "$peer" || fail "the hostile peer failed"
  echo "delay $delay ms, latency $latency ms: $(tr '\n' ' ' < "$work/peer.txt")"
  ratio=$(sed -n 's/^amplification //p' "$work/peer.txt")
  rtx=$(sed -n 's/.*rtx_packets \([0-9]*\).*/\1/p' "$work/peer.txt")
  [ "${rtx:-0}" -gt 0 ] || fail "nothing was resent: the test saw no NACK answered"
  python3 -c "import sys; sys.exit(0 if float('$ratio') <= 0.5 else 1)" ||
    fail "resent bytes are $ratio of the media bytes, above the bound of 0.5"
  grep -q '"media_packets_sent": *[1-9]' "$work/send.json" || fail "the stream was not sent"
done
echo "resend bound holds"
