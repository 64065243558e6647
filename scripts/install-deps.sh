#!/usr/bin/env bash
# Installs what building and testing tevrtp needs, from Debian's packages only.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  cmake g++ make pkg-config python3
  libsrtp2-dev                        # SRTP in the UDP host programs
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev            # libFuzzer and the sanitizer runtimes
  tshark                              # RTCP dissection check
  ffmpeg x264                         # sample video, interop decode
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-libav python3-gst-1.0
  libisal-dev                         # erasure-code benchmark peer
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libgstreamer-plugins-bad1.0-dev     # rtph264depay through GstHarness, the receive benchmark's peer
  libcli11-dev nlohmann-json3-dev     # command lines and JSON of the host programs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
