#!/usr/bin/env bash
# Makes the bundled H.264 sample: four seconds of ffmpeg's synthetic test
# pattern, encoded with libx264 at fixed settings so the same tool versions
# give the same bytes. One thread and no scene-cut decisions keep x264's
# output reproducible; no B-frames keeps RTP timestamps rising in send order
# (hosts still handle them); one IDR every second gives a loss run something
# to recover from. The bitrate puts most frames over several 1200-byte
# packets so that FU-A, STAP-A and single packets all occur.
set -euo pipefail
out=${1:-"$(dirname "$0")/../data/sample.h264"}
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x360:rate=25:duration=4" \
  -c:v libx264 -threads 1 -preset veryfast -tune zerolatency -profile:v main \
  -bf 0 -g 25 -keyint_min 25 -sc_threshold 0 \
  -b:v 1200k -maxrate 1200k -bufsize 600k \
  -x264-params "slices=2:aud=1:repeat-headers=1" \
  -bsf:v h264_metadata=aud=insert \
  -f h264 "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
