#!/usr/bin/env bash
# tevrtp-send (no FEC) to GStreamer's rtph264depay: the depayloaded stream
# must decode without error and hold every frame of the input. With "srtp"
# the stream is protected under the fixed test key and srtpdec, given the
# same key in its caps, unprotects it in front of the depayloader. With
# "h265" the bundled H.265 sample beside the H.264 one goes out as RFC
# 7798 to rtph265depay.
# Arguments: tools-bin-dir sample work-dir [srtp | h265]
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3 mode=${4:-plain}
codec=h264 name=H264
if [ "$mode" = h265 ]; then
  codec=h265 name=H265 sample=${sample%.h264}.h265
fi
need gst-launch-1.0 gst-inspect-1.0 ffmpeg ffprobe python3
need_gst_element udpsrc rtp${codec}depay ${codec}parse filesink
claim_port_pair port
mkdir -p "$work" && rm -f "$work"/gst-out.h264
caps="application/x-rtp,media=video,encoding-name=$name,clock-rate=90000,payload=98"
unprotect=() srtp=(--codec "$codec")
if [ "$mode" = srtp ]; then
  need_gst_element srtpdec
  write_srtp_key "$work/srtp.key"
  srtp+=(--srtp-key-file "$work/srtp.key")
  caps="application/x-srtp,media=video,encoding-name=H264,clock-rate=90000,payload=98,ssrc=(uint)$TEVRTP_SEND_SSRC"
  caps+=",srtp-key=(buffer)$SRTP_KEY_HEX,srtp-cipher=(string)aes-128-icm,srtp-auth=(string)hmac-sha1-80"
  caps+=",srtcp-cipher=(string)aes-128-icm,srtcp-auth=(string)hmac-sha1-80"
  unprotect=(srtpdec !)
fi
# A first, unpaced run to a port nobody listens on tells how many datagrams
# the stream makes, so that the pipeline can end by itself after the last.
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 --rate 0 "${srtp[@]}" \
  --json "$work/count.json" > /dev/null 2>&1 || fail "tevrtp-send failed"
packets=$(json_int "$work/count.json" media_packets_sent)
timeout 120 gst-launch-1.0 -e udpsrc address=127.0.0.1 port="$port" buffer-size=8388608 caps="$caps" \
  num-buffers="$packets" ! "${unprotect[@]}" rtp${codec}depay ! ${codec}parse ! video/x-$codec,stream-format=byte-stream \
  ! filesink location="$work/gst-out.h264" > "$work/gst.log" 2>&1 &
gst=$!
wait_udp_port "$port" "$gst"
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 --rate 2 "${srtp[@]}" \
  > "$work/send.txt" 2>/dev/null || fail "tevrtp-send failed"
wait_bounded "$gst" || fail "gst-launch-1.0 did not get all $packets packets: $(tail -n 5 "$work/gst.log")"
want=$(frame_count "$sample")
got=$(frame_count "$work/gst-out.h264")
check_decodes "$work/gst-out.h264"
[ "$got" = "$want" ] || fail "rtp${codec}depay gave $got frames, the input has $want"
echo "${unprotect[*]} rtp${codec}depay: $got of $want frames, decoded without error"
