#!/usr/bin/env bash
# tevrtp-send in the RFC 3550 RTCP form to a GStreamer rtpbin receiver:
# rtpbin takes tevrtp-send's sender reports, and tevrtp-send reads rtpbin's
# receiver reports back: fraction lost, jitter, rtpbin's CNAME and the round
# trip from LSR and DLSR must all be there.
# Arguments: tools-bin-dir sample work-dir
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3
need gst-launch-1.0 gst-inspect-1.0 python3
need_gst_element rtpbin udpsrc udpsink rtph264depay fakesink
claim_port_pair media
claim_port_pair back
mkdir -p "$work" && rm -f "$work"/send.json
caps="application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,payload=98"
# RTP on media, tevrtp-send's SRs on media + 1, rtpbin's reports back to back.
timeout 120 gst-launch-1.0 -q rtpbin name=rb \
  udpsrc address=127.0.0.1 port="$media" caps="$caps" ! rb.recv_rtp_sink_0 rb. ! rtph264depay ! fakesink \
  udpsrc address=127.0.0.1 port=$((media + 1)) ! rb.recv_rtcp_sink_0 \
  rb.send_rtcp_src_0 ! udpsink host=127.0.0.1 port="$back" sync=false async=false > "$work/gst.log" 2>&1 &
gst=$!
wait_udp_port $((media + 1)) "$gst"
# rtpbin reports about every 5 s: a 4 s stream and 4 s of lingering see two.
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$media" --rtcp-port "$back" --sr-to $((media + 1)) \
  --rtcp-format rfc3550 --linger 4000 --json "$work/send.json" > "$work/send.txt" 2>/dev/null ||
  fail "tevrtp-send failed"
kill "$gst" 2>/dev/null || true
wait "$gst" 2>/dev/null || true
python3 - "$work/send.json" <<'PY' || fail "RTCP figures: $(cat "$work/send.txt")"
import json, sys
t = json.load(open(sys.argv[1]))["rtcp"]
assert t["form"] == "rfc3550", t
assert t["reports_received"] >= 1, t
assert t["fraction_lost"] == 0 and t["cumulative_lost"] == 0, t
assert t["jitter"] is not None and t["extended_highest_seq"] is not None, t
assert t["cname"].startswith("user"), t  # rtpbin's own CNAME
assert t["round_trip_ms"] is not None and 0 <= t["round_trip_ms"] < 1000, t
PY
sed -n '/^RTCP/,$p' "$work/send.txt"
