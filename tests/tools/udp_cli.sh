#!/usr/bin/env bash
# tevrtp-send and tevrtp-recv from the outside: refusals with their exit
# status and message, and a receiver that hears nothing ends on its own.
# Arguments: tevrtp-send tevrtp-recv work-dir
set -euo pipefail
send=$1 recv=$2 work=$3
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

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
expect_refusal 2 "not an IPv4 address" "$send" --dest localhost --rtcp-port 0 --rate 0
expect_refusal 2 "--port: must be a whole number from 0 to 65535" "$recv" --port 70000
expect_refusal 2 "--idle: must be a whole number from 100 to 600000" "$recv" --idle 5
expect_refusal 2 "--first-timeout: must be a whole number from 100 to 600000" "$recv" --first-timeout 0
expect_refusal 2 "--drop: must be a number from 0 to 0.9" "$recv" --drop 1
expect_refusal 1 "cannot open input file" "$recv" --reference "$work/missing.h264" --port 0
expect_refusal 2 "not expected: --listen" "$recv" --listen
expect_refusal 2 "--bind must be an IPv4 address" "$recv" --bind ::1

# Nothing arrives: the receiver stops after its idle time with an empty report.
rc=0
timeout 20 "$recv" --port 0 --idle 300 --first-timeout 300 --json "$work/idle.json" > "$work/idle.txt" 2>/dev/null || rc=$?
[ "$rc" = 0 ] || fail "an idle receiver exited with $rc"
grep -q '"media_packets_received": 0' "$work/idle.json" || fail "idle report: $(cat "$work/idle.json")"
echo "tevrtp-send and tevrtp-recv command lines: all checks passed"
