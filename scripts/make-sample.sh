#!/usr/bin/env bash
# Makes the bundled H.264 sample: four seconds of ffmpeg's synthetic test
# pattern, encoded with libx264 at fixed settings so the same tool versions
# give the same bytes. One thread and no scene-cut decisions keep x264's
# output reproducible; no B-frames keeps RTP timestamps rising in send order
# (hosts still handle them); one IDR every second gives a loss run something
# to recover from. The bitrate puts most frames over several 1200-byte
# packets so that FU-A, STAP-A and single packets all occur.
#
# With --h265 [FILE] it makes the bundled H.265 sample (data/sample.h265):
# the same four seconds through libx265 at fixed settings. One thread pool,
# one frame thread and no wavefronts keep x265's output reproducible; no
# B-frames, no scene cuts, one IRAP picture a second with VPS, SPS and PPS
# before it and an access unit delimiter in front of every picture, at the
# same bitrate, so that single, aggregation and fragmentation packets all
# occur.
#
# With --bframes-test FILE it makes instead the small B-frame stream of the
# host kit's tests (tests/tools/data/bframes-64x64.h264): encoded into
# Matroska first, so that ffprobe can tell the presentation order the test
# expects, then cut back to Annex-B. With --h265-bframes-test FILE it makes
# the H.265 one (tests/tools/data/bframes-64x64.h265) the same way, through
# libx265 with two B-frames and a closed group of pictures every 7.
set -euo pipefail
if [ "${1:-}" = --h265-bframes-test ]; then
  out=${2:?output file}
  tmp=$(mktemp --suffix .mkv)
  trap 'rm -f "$tmp"' EXIT
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=64x64:rate=25:duration=0.56" \
    -c:v libx265 -preset veryfast \
    -x265-params "pools=1:frame-threads=1:wpp=0:bframes=2:b-adapt=0:b-pyramid=0:keyint=7:min-keyint=7:scenecut=0:open-gop=0:log-level=error" \
    -f matroska "$tmp"
  ffmpeg -hide_banner -loglevel error -y -i "$tmp" -c copy -f hevc "$out"
  echo "presentation positions in decode order:" \
    "$(ffprobe -v error -show_packets -show_entries packet=pts -of csv=p=0 "$tmp" | awk '{printf "%d ", $1 / 40}')"
  exit 0
fi
if [ "${1:-}" = --bframes-test ]; then
  out=${2:?output file}
  tmp=$(mktemp --suffix .mkv)
  trap 'rm -f "$tmp"' EXIT
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=64x64:rate=25:duration=0.56" \
    -c:v libx264 -threads 1 -preset veryfast -bf 2 -b-pyramid none -g 7 -keyint_min 7 -sc_threshold 0 \
    -f matroska "$tmp"
  ffmpeg -hide_banner -loglevel error -y -i "$tmp" -c copy -f h264 "$out"
  echo "presentation positions in decode order:" \
    "$(ffprobe -v error -show_packets -show_entries packet=pts -of csv=p=0 "$tmp" | awk '{printf "%d ", $1 / 40}')"
  exit 0
fi
if [ "${1:-}" = --h265 ]; then
  out=${2:-"$(dirname "$0")/../data/sample.h265"}
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=640x360:rate=25:duration=4" \
    -c:v libx265 -preset veryfast -tune zerolatency -b:v 1200k \
    -x265-params "pools=1:frame-threads=1:wpp=0:keyint=25:min-keyint=25:scenecut=0:bframes=0:repeat-headers=1:aud=1:vbv-maxrate=1200:vbv-bufsize=600:log-level=error" \
    -f hevc "$out"
  echo "wrote $out ($(stat -c %s "$out") bytes)"
  exit 0
fi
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
