#!/usr/bin/env bash
# tevrtp-send (no FEC) to ffmpeg reading the SDP file tevrtp-send writes:
# the received stream must decode without error and hold every frame. With
# "srtp" the stream is protected under the fixed test key, and ffmpeg takes
# the key from the SDP's a=crypto line alone. With "nack" the sender keeps
# its resend history and the SDP names the RTX payload type beside H.264,
# which ffmpeg must still accept. With "h265" the bundled H.265 sample
# beside the H.264 one goes out as RFC 7798 under an SDP that says
# H265/90000 with the stream's parameter sets.
# Arguments: tools-bin-dir sample work-dir [srtp | nack | h265]
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3 mode=${4:-plain}
need ffmpeg ffprobe
claim_port_pair port
mkdir -p "$work" && rm -f "$work"/ffmpeg-out.h264 "$work"/stream.sdp
extra=() rtpmap="H264/90000" fmtp="packetization-mode=1" format=h264
if [ "$mode" = h265 ]; then
  sample=${sample%.h264}.h265
  extra=(--codec h265) rtpmap="H265/90000" fmtp="sprop-vps=.*;sprop-sps=.*;sprop-pps=" format=hevc
elif [ "$mode" = srtp ]; then
  write_srtp_key "$work/srtp.key"
  extra=(--srtp-key-file "$work/srtp.key")
elif [ "$mode" = nack ]; then
  extra=(--nack)
fi
# The SDP comes from a first, unpaced run while nobody listens yet; its
# datagrams are simply dropped by the kernel.
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 --rate 0 "${extra[@]}" \
  --sdp "$work/stream.sdp" > /dev/null 2>&1 || fail "tevrtp-send --sdp failed"
grep -q "^a=rtpmap:98 $rtpmap" "$work/stream.sdp" || fail "SDP lacks the rtpmap line"
grep -q "^a=fmtp:98 $fmtp" "$work/stream.sdp" || fail "SDP lacks the fmtp line ($fmtp)"
if [ "$mode" = srtp ]; then
  grep -q "^m=video $port RTP/SAVP 98" "$work/stream.sdp" || fail "SDP lacks the RTP/SAVP media line"
  grep -qx "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:$SRTP_KEY_AES_CM"$'\r' "$work/stream.sdp" ||
    fail "SDP lacks the a=crypto line"
  [ "$(stat -c %a "$work/stream.sdp")" = 600 ] || fail "an SDP file with the key is readable by others"
elif [ "$mode" = nack ]; then
  for line in "m=video $port RTP/AVP 98 99" "a=rtcp-fb:98 nack" "a=rtpmap:99 rtx/90000" "a=fmtp:99 apt=98"; do
    grep -qx -- "$line"$'\r' "$work/stream.sdp" || fail "SDP lacks '$line'"
  done
else
  ! grep -q 'rtx\|rtcp-fb' "$work/stream.sdp" || fail "an SDP without --nack names retransmission"
fi
want=$(frame_count "$sample")
# ffmpeg stops by itself after the last frame; a missing one leaves it
# waiting until the timeout, and the frame count below tells. Its socket
# buffer as large as the system allows (as udpsrc's in the GStreamer
# tests) keeps the stream while a loaded machine does not run ffmpeg.
timeout 120 ffmpeg -v warning -protocol_whitelist file,udp,rtp -buffer_size 8388608 -i "$work/stream.sdp" -c copy \
  -frames:v "$want" -f "$format" -y "$work/ffmpeg-out.h264" > "$work/ffmpeg.log" 2>&1 &
ff=$!
wait_udp_port "$port" "$ff"
timeout 120 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 --rate 2 "${extra[@]}" \
  > "$work/send.txt" 2>/dev/null || fail "tevrtp-send failed"
wait_bounded "$ff" || fail "ffmpeg did not end after $want frames: $(tail -n 5 "$work/ffmpeg.log")"
got=$(frame_count "$work/ffmpeg-out.h264")
check_decodes "$work/ffmpeg-out.h264"
[ "$got" = "$want" ] || fail "ffmpeg received $got frames, the input has $want: $(tail -n 5 "$work/ffmpeg.log")"
echo "ffmpeg from SDP: $got of $want frames, decoded without error"
