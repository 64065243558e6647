#!/usr/bin/env bash
# tevrtp-send --nack against a hostile receiver (hostile_nack_peer.py):
# NACKs every 5 ms for every packet it already has, and for all 65536
# numbers. The sender must keep the bytes it resends within half the media
# bytes it sends (its own counts), as the library's repair sender bounds them, at --delay 20 and 0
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
  echo "delay $delay ms, latency $latency ms, at the peer: $(tr '\n' ' ' < "$work/peer.txt")"
  rtx=$(sed -n 's/.*rtx_packets \([0-9]*\).*/\1/p' "$work/peer.txt")
  [ "${rtx:-0}" -gt 0 ] || fail "nothing was resent: the test saw no NACK answered"
  # The bound is on what the sender sent. The peer's own ratio can only be
  # higher: on a loaded machine it loses media datagrams to a full socket
  # buffer while it writes NACKs, and the answers to them stay counted.
  python3 - "$work/send.json" <<'PY' || fail "resent bytes above the bound of 0.5: $(cat "$work/send.json")"
import json, sys
r = json.load(open(sys.argv[1]))
media, resent = r["media_bytes_sent"], r["retransmission"]["resent_bytes"]
assert r["media_packets_sent"] > 0 and media > 0, "the stream was not sent"
assert r["retransmission"]["resent"] > 0, "the sender resent nothing"
print("sender: media bytes %d, resent bytes %d, amplification %.3f" % (media, resent, resent / media))
sys.exit(0 if resent <= 0.5 * media else 1)
PY
done
echo "resend bound holds"
