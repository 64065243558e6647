#!/usr/bin/env bash
# tevrtp-send (no FEC) to ffmpeg reading the SDP file tevrtp-send writes:
# the received stream must decode without error and hold every frame.
# Arguments: tools-bin-dir sample work-dir
source "$(dirname "$0")/common.sh"
bin=$1 sample=$2 work=$3
need ffmpeg ffprobe
port=$(free_port_pair)
mkdir -p "$work" && rm -f "$work"/ffmpeg-out.h264 "$work"/stream.sdp
# The SDP comes from a first, unpaced run while nobody listens yet; its
# datagrams are simply dropped by the kernel.
timeout 20 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 --rate 0 \
  --sdp "$work/stream.sdp" > /dev/null 2>&1 || fail "tevrtp-send --sdp failed"
grep -q '^a=rtpmap:98 H264/90000' "$work/stream.sdp" || fail "SDP lacks the rtpmap line"
grep -q 'packetization-mode=1' "$work/stream.sdp" || fail "SDP lacks packetization-mode=1"
want=$(frame_count "$sample")
# ffmpeg stops by itself after the last frame; a missing one leaves it
# waiting until the timeout, and the frame count below tells.
timeout 40 ffmpeg -v warning -protocol_whitelist file,udp,rtp -i "$work/stream.sdp" -c copy \
  -frames:v "$want" -f h264 -y "$work/ffmpeg-out.h264" > "$work/ffmpeg.log" 2>&1 &
ff=$!
wait_udp_port "$port"
timeout 30 "$bin/tevrtp-send" --input "$sample" --port "$port" --rtcp-port 0 --rate 2 \
  > "$work/send.txt" 2>/dev/null || fail "tevrtp-send failed"
wait_bounded "$ff" || fail "ffmpeg did not end after $want frames: $(tail -n 5 "$work/ffmpeg.log")"
got=$(frame_count "$work/ffmpeg-out.h264")
check_decodes "$work/ffmpeg-out.h264"
[ "$got" = "$want" ] || fail "ffmpeg received $got frames, the input has $want: $(tail -n 5 "$work/ffmpeg.log")"
echo "ffmpeg from SDP: $got of $want frames, decoded without error"
