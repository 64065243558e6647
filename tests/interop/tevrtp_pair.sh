#!/usr/bin/env bash
# tevrtp-send to tevrtp-recv with RS FEC over loopback, the receiver
# throwing away 5 % of the datagrams: FEC brings every NAL unit back, and the
# receiver's RTCP reports reach the sender and tell it about the losses.
# Arguments: tools-bin-dir sample work-dir
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3
rtcp=$(free_port_pair)
need python3
mkdir -p "$work" && rm -f "$work"/pair-*.json
start_recv "$work/pair-port" "$bin/tevrtp-recv" --rtcp-to "$rtcp" --reference "$sample" --idle 1500 \
  --drop 0.05 --drop-seed 3 --json "$work/pair-recv.json" > "$work/pair-recv.txt" 2>/dev/null
rx=$rx_pid port=$rx_port
timeout 30 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port "$rtcp" --rate 2 \
  --fec rs:10,4 --linger 2500 --json "$work/pair-send.json" > "$work/pair-send.txt" 2>/dev/null ||
  fail "tevrtp-send failed"
wait_bounded "$rx" || fail "tevrtp-recv failed"
total=$(json_int "$work/pair-recv.json" nal_units_input)
[ "$(json_int "$work/pair-recv.json" nal_units_intact)" = "$total" ] || fail "not every NAL unit intact"
[ "$(json_int "$work/pair-recv.json" nal_unit_errors)" = 0 ] || fail "delivered units differ from the input"
python3 - "$work/pair-send.json" "$work/pair-recv.json" <<'PY' || fail "RTCP: $(cat "$work/pair-send.txt")"
import json, sys
sent = json.load(open(sys.argv[1]))
received = json.load(open(sys.argv[2]))
r = sent["rtcp"]
assert received["media_lost"] > 0, received
assert received["residual_lost"] == 0, received
assert r["reports_received"] >= 1, r
assert r["cname"] == "receiver@tevrtp-recv", r
# The last report the sender parsed may predate the very last losses.
assert 0 < r["cumulative_lost"] <= received["media_lost"], (r, received["media_lost"])
PY
echo "tevrtp pair: $total NAL units intact after 5 % drops, RTCP reports understood by the sender"
