#!/usr/bin/env bash
# tevrtp-send and tevrtp-recv from the outside: refusals with their exit
# status and message (before anything is written), a receiver that hears
# nothing ends on its own and says so, and host names and IPv6 work, for
# H.264 and (--codec h265, the H.265 sample beside the H.264 one) H.265.
# Arguments: tevrtp-send tevrtp-recv sample work-dir
source "$(dirname "$0")/../interop/common.sh"
send=$1 recv=$2 sample=$3 work=$4
sample_h265=${sample%.h264}.h265
mkdir -p "$work"

# expect_refusal STATUS MESSAGE-PART PROGRAM ARGS...
expect_refusal() {
  local want=$1 part=$2 rc=0
  shift 2
  timeout 20 "$@" > /dev/null 2> "$work/err.txt" || rc=$?
  [ "$rc" = "$want" ] || fail "'$*' exited with $rc, expected $want"
  grep -qF -- "$part" "$work/err.txt" || fail "'$*' said: $(cat "$work/err.txt")"
}

: > "$work/empty.h264"
expect_refusal 1 "cannot open input file" "$send" --input "$work/missing.h264" --rtcp-port 0
expect_refusal 1 "holds no NAL unit" "$send" --input "$work/empty.h264" --rtcp-port 0
expect_refusal 2 "--port: must be a whole number from 1 to 65535" "$send" --port 0
expect_refusal 2 "--rate must be 0 (as fast as possible) or from 0.1 to 100" "$send" --rate 0.05
expect_refusal 2 "--fec must be none, xor:G" "$send" --fec parity
expect_refusal 2 "--loop: must be a whole number from 1 to 10000" "$send" --loop 0
expect_refusal 2 "--fec-span must be auto or a whole number of frames from 1 to 64" "$send" --fec-span 65
expect_refusal 2 "--rtt requires --nack" "$recv" --rtt 30
expect_refusal 2 "--dest: 'no such host' is not a host name" "$send" --dest "no such host" --rtcp-port 0
expect_refusal 2 "--linger waits for RTCP reports" "$send" --rtcp-port 0 --linger 100
# The deadline and the delay matter to blocks over frames and to resends
# only; a later refusal (the missing input) shows the option was taken.
expect_refusal 2 "--latency requires --nack or FEC blocks over frames" "$send" --latency 300
expect_refusal 2 "--delay requires --nack or FEC blocks over frames" "$send" --fec rs:10,4 --delay 5
expect_refusal 2 "--latency requires --nack or FEC blocks over frames" "$send" --fec rs:auto --fec-span 1 --latency 300
expect_refusal 2 "--delay requires --nack or FEC blocks over frames" "$send" --fec none --fec-span auto --delay 5
for taken in "--nack --latency 300" "--fec rs:10,4 --fec-span auto --delay 5" "--fec xor:5 --fec-span 3 --latency 90"; do
  # shellcheck disable=SC2086
  expect_refusal 1 "cannot open input file" "$send" --input "$work/missing.h264" --rtcp-port 0 $taken
done
expect_refusal 1 "is not an H.264 Annex-B byte stream" "$send" --input "$send" --rtcp-port 0 --sdp "$work/never.sdp"
[ ! -e "$work/never.sdp" ] || fail "a refused input left an SDP file"
# --codec: input and reference are checked as streams of that codec, and a
# file of the other codec is named as such, before anything is written.
expect_refusal 2 "--codec must be h264 or h265, got 'vp8'" "$send" --codec vp8
expect_refusal 2 "--codec must be h264 or h265, got 'H265'" "$recv" --codec H265 --port 0
expect_refusal 1 "is not an H.265 Annex-B byte stream: NAL unit 1 has a temporal id plus 1 of 0" "$send" --codec h265 \
  --input "$sample" --rtcp-port 0 --sdp "$work/never.sdp"
[ ! -e "$work/never.sdp" ] || fail "a refused H.265 input left an SDP file"
expect_refusal 1 "it reads as an H.265 stream (--codec h265)" "$send" --input "$sample_h265" --rtcp-port 0
expect_refusal 1 "it reads as an H.264 stream (--codec h264)" "$recv" --codec h265 --reference "$sample" --port 0
expect_refusal 1 "is not an H.264 Annex-B byte stream: NAL unit 2 has type 0" "$recv" --reference "$sample_h265" --port 0
expect_refusal 3 "cannot open output file '$work/none/s.json'" "$send" --rtcp-port 0 --sdp "$work/never.sdp" \
  --json "$work/none/s.json"
[ ! -e "$work/never.sdp" ] || fail "a refused output left the other output behind"
expect_refusal 2 "--port: must be a whole number from 0 to 65535" "$recv" --port 70000
expect_refusal 2 "--idle: must be a whole number from 100 to 600000" "$recv" --idle 5
expect_refusal 2 "--first-timeout: must be a whole number from 100 to 600000" "$recv" --first-timeout 0
expect_refusal 2 "--drop: must be a number from 0 to 0.9" "$recv" --drop 1
expect_refusal 2 "--rtcp-format must be documented or rfc3550, got 'rfc'" "$recv" --rtcp-format rfc --port 0
expect_refusal 2 "--rtcp-format must be documented or rfc3550, got ''" "$send" --rtcp-format "" --rtcp-port 0
expect_refusal 1 "cannot open input file" "$recv" --reference "$work/missing.h264" --port 0
expect_refusal 2 "not expected: --listen" "$recv" --listen
expect_refusal 2 "--bind: 'a;b' is not a host name" "$recv" --bind "a;b"
expect_refusal 2 "--drop-seed requires --drop" "$recv" --drop-seed 4
# A reception cannot be repeated: a bad output path is refused at once, not
# after the datagrams are gone (the long first timeout would show otherwise).
expect_refusal 3 "cannot open output file '$work/none/r.h264'" "$recv" --port 0 --first-timeout 600000 \
  --json "$work/r.json" --output "$work/none/r.h264"
[ ! -e "$work/r.json" ] || fail "a refused reception left a JSON file"

# SRTP options: the suite needs a key file, and a key must fit its suite.
printf 'inline:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd\n' > "$work/srtp.key"
chmod 600 "$work/srtp.key"
expect_refusal 2 "--srtp-suite requires --srtp-key-file" "$send" --srtp-suite AEAD_AES_128_GCM
expect_refusal 2 "--srtp-suite must be one of AES_CM_128_HMAC_SHA1_80" "$recv" --srtp-key-file "$work/srtp.key" --srtp-suite NULL
expect_refusal 1 "AEAD_AES_128_GCM needs 28" "$send" --srtp-key-file "$work/srtp.key" --srtp-suite AEAD_AES_128_GCM --rtcp-port 0
expect_refusal 1 "cannot open input file" "$recv" --srtp-key-file "$work/missing.key" --port 0

# Nothing arrives: the receiver stops after its first timeout and says so.
expect_refusal 4 "nothing arrived on 127.0.0.1:" "$recv" --port 0 --idle 300 --first-timeout 300 \
  --json "$work/idle.json"
grep -q '"media_packets_received": 0' "$work/idle.json" || fail "idle report: $(cat "$work/idle.json")"

# send_to HOST [CODEC]: a short stream from tevrtp-send to tevrtp-recv, both
# given HOST and --codec CODEC (h264 by default, each codec its own sample);
# every NAL unit of the sample must arrive intact (byte for byte and
# flagged complete), the receiver comparing with the sample. Paced: a burst as fast as
# the sender goes outruns a receiver the machine does not run at that
# moment, and a receive buffer of the system's default size drops the rest.
# Returns 3 when tevrtp-recv cannot listen on HOST.
send_to() {
  local host=$1 codec=${2:-h264} port="" deadline=$((SECONDS + 60)) input=$sample
  [ "$codec" = h265 ] && input=$sample_h265
  rm -f "$work/pf" "$work/to.json"
  timeout 120 "$recv" --codec "$codec" --bind "$host" --port 0 --port-file "$work/pf" --rtcp-to 0 --idle 1500 \
    --reference "$input" --json "$work/to.json" > /dev/null 2> "$work/to-err.txt" &
  local rx=$!
  until IFS= read -r port 2>/dev/null < "$work/pf"; do
    if ! kill -0 "$rx" 2>/dev/null; then
      wait "$rx" || true
      return 3
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "tevrtp-recv did not listen on $host within 60 s"
    sleep 0.05
  done
  timeout 120 "$send" --codec "$codec" --input "$input" --dest "$host" --port "$port" --rtcp-port 0 --rate 2 \
    > /dev/null 2>&1 || fail "send to $host failed"
  wait "$rx" || fail "receiving on $host failed: $(cat "$work/to-err.txt")"
  python3 - "$work/to.json" <<'PY' || fail "not every NAL unit arrived intact on $host: $(cat "$work/to.json")"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["nal_units_input"] > 0, r
assert r["nal_units_intact"] == r["nal_units_input"], r
assert r["frames_complete"] == r["frames_total"] == 100, r
assert r["nal_unit_errors"] == 0 and r["media_lost"] == 0, r
PY
}
send_to localhost || fail "tevrtp-recv could not listen on localhost: $(cat "$work/to-err.txt")"
send_to localhost h265 || fail "tevrtp-recv could not listen on localhost for H.265: $(cat "$work/to-err.txt")"
if send_to ::1; then
  echo "IPv6 loopback: stream received"
else
  echo "IPv6 case skipped: this machine has no IPv6 loopback ($(cat "$work/to-err.txt"))"
fi
echo "tevrtp-send and tevrtp-recv command lines: all checks passed"
