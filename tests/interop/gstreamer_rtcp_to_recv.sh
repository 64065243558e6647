#!/usr/bin/env bash
# A GStreamer rtpbin sender to tevrtp-recv in the RFC 3550 RTCP form: rtpbin
# must accept tevrtp-recv's receiver reports (its session statistics hold
# their report block) and time the round trip from the LSR and DLSR that
# tevrtp-recv took from rtpbin's sender reports.
# Arguments: tools-bin-dir sample work-dir
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3
gst_python=${TEVRTP_GST_PYTHON:-/usr/bin/python3}
need ffmpeg python3 "$gst_python"
"$gst_python" -c 'import gi; gi.require_version("Gst", "1.0")' 2>/dev/null ||
  { echo "skipped: GStreamer's Python bindings are missing"; exit "$SKIP"; }
need_gst_element rtpbin filesrc matroskademux h264parse rtph264pay udpsink udpsrc
claim_port_pair back
mkdir -p "$work" && rm -f "$work"/recv.json "$work"/recv-port
ffmpeg -v error -y -i "$sample" -c copy -f matroska "$work/sample.mkv" || fail "cannot remux the sample"
start_recv "$work/recv-port" "$bin/tevrtp-recv" --rtcp-to "$back" --rtcp-format rfc3550 --idle 4000 \
  --first-timeout 60000 --json "$work/recv.json" > "$work/recv.txt" 2>/dev/null
rx=$rx_pid port=$rx_port
# rtpbin's SRs share the RTP port; tevrtp-recv's reports come back on back.
# tevrtp-recv reports once a second and stays 4 s after the last datagram,
# so a few of its reports follow rtpbin's last SR; the sender ends with the
# first report that echoes an SR.
timeout 120 "$gst_python" "$(dirname "$0")/gst_rtcp_sender.py" "$work/sample.mkv" "$port" "$back" 30 \
  > "$work/gst.json" 2> "$work/gst.log" || fail "the rtpbin sender failed: $(tail -n 5 "$work/gst.log")"
wait_bounded "$rx" || fail "tevrtp-recv failed"
python3 - "$work/gst.json" "$work/recv.json" <<'PY' || fail "rtpbin's view: $(cat "$work/gst.json")"
import json, sys
g, r = (json.load(open(p)) for p in sys.argv[1:3])
assert r["rtcp"]["form"] == "rfc3550" and r["rtcp"]["reports_sent"] >= 1, r["rtcp"]
assert g.get("ssrc") == 0x7E5E2002, g  # the report block came from tevrtp-recv
assert g["rb-exthighestseq"] > 0 and g["rb-packetslost"] == 0, g
assert g["rb-lsr"] != 0, g  # tevrtp-recv echoed one of rtpbin's SRs
assert g["rb-round-trip"] < 65536, g  # under a second, in 1/65536 s
PY
echo "rtpbin accepted tevrtp-recv's reports: $(cat "$work/gst.json")"
