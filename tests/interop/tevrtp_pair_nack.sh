#!/usr/bin/env bash
# tevrtp-send to tevrtp-recv with retransmission and adaptive FEC over
# loopback, the receiver throwing away 5 % of the datagrams (RTX packets
# included): the sender follows the receiver's reports (rs:auto, which with
# resends in time needs little or no FEC), the receiver's RFC 4585 NACKs
# reach the sender, its RFC 4588 RTX packets come back in time, and every NAL unit arrives intact, but for the one
# a loss of the stream's very last packet would take: no later packet shows
# that it is missing.
# Arguments: tools-bin-dir sample work-dir
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3
claim_port_pair rtcp
need python3
mkdir -p "$work" && rm -f "$work"/nack-*.json
start_recv "$work/nack-port" "$bin/tevrtp-recv" --rtcp-to "$rtcp" --reference "$sample" --idle 1500 \
  --drop 0.05 --drop-seed 5 --nack --rtt 20 --json "$work/nack-recv.json" > "$work/nack-recv.txt" 2>/dev/null
rx=$rx_pid port=$rx_port
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port "$rtcp" --rate 2 --nack \
  --fec rs:auto --fec-span auto --delay 0 \
  --linger 2000 --json "$work/nack-send.json" > "$work/nack-send.txt" 2>/dev/null || fail "tevrtp-send failed"
wait_bounded "$rx" || fail "tevrtp-recv failed"
python3 - "$work/nack-send.json" "$work/nack-recv.json" <<'PY' || fail "$(cat "$work/nack-recv.txt" "$work/nack-send.txt")"
import json, sys
sent, got = (json.load(open(p)) for p in sys.argv[1:3])
x, y = got["retransmission"], sent["retransmission"]
assert got["media_lost"] > 0, got
assert got["nal_unit_errors"] == 0, got
assert got["nal_units_intact"] >= got["nal_units_input"] - 1, got
assert got["residual_lost"] <= 1, got
assert x["nacks_sent"] > 0 and x["requested"] >= got["media_lost"], x
assert y["resent"] > 0 and y["resent"] <= y["requested"], y
assert len(sent["fec_choices"]) >= 2, sent
assert 0 < sent["total_overhead_percent"] < 30, sent
PY
echo "tevrtp pair with --nack: every NAL unit intact after 5 % drops, $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["retransmission"]["resent"])' "$work/nack-send.json") packets resent"
