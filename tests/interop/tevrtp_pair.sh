#!/usr/bin/env bash
# tevrtp-send to tevrtp-recv with RS FEC over loopback, the receiver
# throwing away a share of the datagrams (5 % by default): FEC brings every
# NAL unit back, and the receiver's RTCP reports reach the sender and tell
# it about the losses. With an SRTP suite both sides protect media, FEC and
# RTCP under the fixed test key, and every datagram must authenticate.
# Arguments: tools-bin-dir sample work-dir [drop-share [srtp-suite]]
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3 drop=${4:-0.05} suite=${5:-}
claim_port_pair rtcp
need python3
mkdir -p "$work" && rm -f "$work"/pair-*.json
srtp=()
if [ -n "$suite" ]; then
  write_srtp_key "$work/srtp.key" "$suite"
  srtp=(--srtp-key-file "$work/srtp.key" --srtp-suite "$suite")
fi
drop_args=()
[ "$drop" = 0 ] || drop_args=(--drop "$drop" --drop-seed 3)
start_recv "$work/pair-port" "$bin/tevrtp-recv" --rtcp-to "$rtcp" --reference "$sample" --idle 1500 \
  "${drop_args[@]}" "${srtp[@]}" --json "$work/pair-recv.json" > "$work/pair-recv.txt" 2>/dev/null
rx=$rx_pid port=$rx_port
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port "$rtcp" --rate 2 \
  --fec rs:10,4 --linger 2500 "${srtp[@]}" --json "$work/pair-send.json" > "$work/pair-send.txt" 2>/dev/null ||
  fail "tevrtp-send failed"
wait_bounded "$rx" || fail "tevrtp-recv failed"
total=$(json_int "$work/pair-recv.json" nal_units_input)
[ "$(json_int "$work/pair-recv.json" nal_units_intact)" = "$total" ] || fail "not every NAL unit intact"
[ "$(json_int "$work/pair-recv.json" nal_unit_errors)" = 0 ] || fail "delivered units differ from the input"
python3 - "$work/pair-send.json" "$work/pair-recv.json" "$drop" "$suite" <<'PY' || fail "report: $(cat "$work/pair-send.txt" "$work/pair-recv.txt")"
import json, sys
sent = json.load(open(sys.argv[1]))
received = json.load(open(sys.argv[2]))
lossy, suite = sys.argv[3] != "0", sys.argv[4]
r = sent["rtcp"]
assert (received["media_lost"] > 0) == lossy, received
assert received["residual_lost"] == 0, received
assert r["reports_received"] >= 1, r
assert r["cname"] == "receiver@tevrtp-recv", r
# The last report the sender parsed may predate the very last losses.
assert 0 < r["cumulative_lost"] <= received["media_lost"] if lossy else r["cumulative_lost"] == 0, r
if suite:
    tx, rx = sent["srtp"], received["srtp"]
    assert tx["suite"] == rx["suite"] == suite, (tx, rx)
    # Media and FEC went out protected, and every datagram the receiver did
    # not throw away authenticated; so did the SRTCP reports the sender read.
    assert tx["protected"] == sent["media_packets_sent"] + sent["fec_packets_sent"], tx
    assert rx["unprotected"] >= received["media_packets_received"], (rx, received)
    assert (rx["unprotected"] < tx["protected"]) if lossy else (rx["unprotected"] == tx["protected"]), (tx, rx)
    assert rx["protected"] >= tx["unprotected"] >= r["reports_received"], (tx, rx, r)
    for side in (tx, rx):
        assert all(side[k] == 0 for k in side if k.startswith("dropped")), side
else:
    assert sent["srtp"] is None and received["srtp"] is None
PY
echo "tevrtp pair (drop $drop${suite:+, SRTP $suite}): $total NAL units intact, RTCP reports understood by the sender"
