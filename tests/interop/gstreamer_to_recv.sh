#!/usr/bin/env bash
# GStreamer's rtph264pay to tevrtp-recv: every NAL unit of the input must
# come out byte-identical (SPS and PPS the payloader inserts are allowed
# extras). The raw file goes through Matroska first so that the buffers
# carry presentation times; without them every packet gets timestamp 0.
# With "bframes" as the last argument the stream is a fresh encoding with
# B-frames instead of the sample, so that RTP timestamps go backwards in
# send order. With "srtp" GStreamer's srtpenc protects the packets under
# the fixed test key and tevrtp-recv unprotects them with the same key.
# With "h265" the H.265 sample beside the H.264 one goes through
# rtph265pay to tevrtp-recv --codec h265 (VPS, SPS and PPS the payloader
# inserts are the allowed extras).
# Arguments: tools-bin-dir sample work-dir mtu aggregate-mode [bframes | srtp | h265]
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3 mtu=$4 agg=$5 kind=${6:-sample}
codec=h264
if [ "$kind" = h265 ]; then
  codec=h265 sample=${sample%.h264}.h265
fi
need gst-launch-1.0 gst-inspect-1.0 ffmpeg python3
need_gst_element filesrc matroskademux ${codec}parse rtp${codec}pay udpsink
mkdir -p "$work" && rm -f "$work"/recv.json "$work"/recv-port
protect=() srtp=()
if [ "$kind" = srtp ]; then
  need_gst_element srtpenc
  write_srtp_key "$work/srtp.key"
  srtp=(--srtp-key-file "$work/srtp.key")
  protect=(srtpenc key="$SRTP_KEY_HEX" !)
fi
if [ "$kind" = bframes ]; then
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=3" -c:v libx264 -threads 1 \
    -preset veryfast -bf 3 -g 25 -b:v 500k -f matroska "$work/sample.mkv" || fail "cannot encode"
  sample=$work/bframes.h264
  ffmpeg -v error -y -i "$work/sample.mkv" -c copy -f h264 "$sample" || fail "cannot extract the stream"
elif [ "$kind" = h265 ]; then
  # FFmpeg's HEVC remux keeps the zero byte of each following 4-byte start
  # code at the end of a slice; filter_units cuts units at their last
  # non-zero byte, as the comparison does.
  ffmpeg -v error -y -i "$sample" -c copy -bsf:v filter_units=pass_types=0-63 -f matroska "$work/sample.mkv" ||
    fail "cannot remux the sample"
else
  ffmpeg -v error -y -i "$sample" -c copy -f matroska "$work/sample.mkv" || fail "cannot remux the sample"
fi
start_recv "$work/recv-port" "$bin/tevrtp-recv" --codec "$codec" --rtcp-to 0 --reference "$sample" --idle 1500 \
  --first-timeout 60000 \
  --output "$work/recv-out.h264" "${srtp[@]}" --json "$work/recv.json" > "$work/recv.txt" 2>/dev/null
rx=$rx_pid port=$rx_port
timeout 120 gst-launch-1.0 -q filesrc location="$work/sample.mkv" ! matroskademux ! ${codec}parse \
  ! rtp${codec}pay pt=98 mtu="$mtu" config-interval=-1 aggregate-mode="$agg" \
  ! "${protect[@]}" udpsink host=127.0.0.1 port="$port" sync=true > "$work/gst.log" 2>&1 ||
  fail "gst-launch-1.0 failed: $(tail -n 5 "$work/gst.log")"
wait_bounded "$rx" || fail "tevrtp-recv failed"
cat "$work/recv.txt"
total=$(json_int "$work/recv.json" nal_units_input)
intact=$(json_int "$work/recv.json" nal_units_intact)
for key in nal_units_damaged nal_units_missing nal_unit_errors nal_units_unmatched; do
  v=$(json_int "$work/recv.json" "$key")
  [ "$v" = 0 ] || fail "$key is $v (mtu $mtu, aggregate-mode $agg)"
done
[ "$intact" = "$total" ] && [ "$total" -gt 0 ] || fail "$intact of $total NAL units intact"
frames=$(json_int "$work/recv.json" frames_complete)
[ "$frames" = "$(json_int "$work/recv.json" frames_total)" ] || fail "only $frames frames complete"
if [ "$kind" = srtp ]; then
  [ "$(json_sub "$work/recv.json" srtp unprotected)" -gt 0 ] || fail "nothing authenticated"
  for key in dropped_tampered dropped_wrong_key dropped_replayed dropped_malformed; do
    [ "$(json_sub "$work/recv.json" srtp "$key")" = 0 ] || fail "srtpenc's packets: $key is not 0"
  done
fi
echo "rtp${codec}pay ${protect[*]} mtu $mtu aggregate-mode $agg: $intact of $total NAL units intact"
