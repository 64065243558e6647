#!/usr/bin/env bash
# tevrtp-send and tevrtp-recv on a hostile network and in careless hands,
# over loopback, every flood bounded by its count (and each run by time):
#  - datagrams of strangers, runts and bad RTCP during a genuine stream:
#    the receiver keeps the stream it locked onto, every stranger's
#    datagram is dropped before the session and counted by reason;
#  - a CNAME that is not UTF-8 or holds terminal escapes: the sender ends
#    normally, its JSON is valid and its report escapes the bytes;
#  - inputs that never end (a FIFO, a device): refused with the reason;
#  - refused runs leave no output; SIGINT and SIGTERM end a run with its
#    report and outputs, exit 130 / 143.
# The floods are sized to fit the receiver's socket buffer, so that every
# datagram is read and the counts are exact. The floods during a stream and
# the spoofed frame run for an H.264 and (--codec h265, the H.265 sample
# beside the H.264 one) an H.265 stream.
# Arguments: tevrtp-send tevrtp-recv sample work-dir
source "$(dirname "$0")/../interop/common.sh"
send=$1 recv=$2 sample=$3 work=$4
flood="$(dirname "$0")/hostile_flood.py"
need python3
mkdir -p "$work" && rm -rf "${work:?}"/*
claim_port_pair rtcp

# no_leftovers DIR: no temporary output file stays behind.
no_leftovers() {
  local left
  left=$(find "$1" -name '.*.part-*' | head -n 3)
  [ -z "$left" ] || fail "temporary outputs left behind: $left"
}

# --- floods at the receiver during a stream ---------------------------------
# name | kind | count | refused counts expected (key=value, + sums keys)
recv_cases=(
  "stranger-first|stranger|1|other_source=1"
  "forged-sources|small|1000|other_source+unproven_source=1000"
  "65k-datagrams|big|30|other_source+unproven_source=30"
  "runts-and-version-0|not-rtp|400|not_rtp=400"
  "malformed-rtcp|bad-rtcp|500|rtcp_malformed=500"
)
for codec in h264 h265; do
input=$sample
[ "$codec" = h265 ] && input=${sample%.h264}.h265
for row in "${recv_cases[@]}"; do
  IFS='|' read -r name kind count expect <<< "$row"
  dir="$work/$codec-$name" && mkdir -p "$dir"
  start_recv "$dir/port" "$recv" --codec "$codec" --rtcp-to "$rtcp" --reference "$input" --idle 1000 \
    --json "$dir/recv.json" > "$dir/recv.txt" 2> "$dir/recv.err"
  rx=$rx_pid
  # The stranger's one datagram comes before the stream; the floods race it.
  [ "$kind" = stranger ] && python3 "$flood" "$kind" "$count" "$rx_port" > /dev/null
  timeout 60 "$send" --codec "$codec" --input "$input" --port "$rx_port" --rtcp-port "$rtcp" --rate 4 \
    --linger 1500 --json "$dir/send.json" > "$dir/send.txt" 2>&1 &
  tx=$!
  [ "$kind" = stranger ] || python3 "$flood" "$kind" "$count" "$rx_port" > /dev/null
  wait_bounded "$tx" || fail "$name: tevrtp-send failed: $(cat "$dir/send.txt")"
  wait_bounded "$rx" || fail "$name: tevrtp-recv failed: $(cat "$dir/recv.err")"
  python3 - "$dir/send.json" "$dir/recv.json" "$expect" <<'PY' || fail "$name: $(cat "$dir/recv.txt")"
import json, sys
sent, got, expect = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3]
assert got["media_packets_received"] == sent["media_packets_sent"], (got["media_packets_received"], sent["media_packets_sent"])
assert got["nal_units_intact"] == got["nal_units_input"], got
assert got["media_source"].startswith("0x7E5E1001 "), got["media_source"]
refused = got["refused"]
keys, want = expect.split("=")
total = sum(refused[k] for k in keys.split("+"))
assert total == int(want), (expect, refused)
others = {k: v for k, v in refused.items() if k not in keys.split("+")}
assert all(v == 0 for v in others.values()), refused
assert sent["rtcp"]["reports_received"] >= 1, sent["rtcp"]
assert sent["refused"] == {"rtcp_malformed": 0, "oversize": 0}, sent["refused"]
PY
  echo "$codec receiver under $name ($count $kind): stream intact, strangers counted"
done
done

# Without SRTP anyone may send under the stream's own SSRC. Packets with
# timestamps at random open a frame each; past 512 open frames the oldest
# close at once, so no datagram walks more than that.
dir="$work/spoofed" && mkdir -p "$dir"
start_recv "$dir/port" "$recv" --ssrc 0x7E5E1001 --rtcp-to 0 --latency 10000 --idle 1000 \
  --json "$dir/recv.json" > "$dir/recv.txt" 2> "$dir/recv.err"
rx=$rx_pid
python3 "$flood" spoof 2000 "$rx_port" > /dev/null
wait_bounded "$rx" || fail "spoofed: tevrtp-recv failed: $(cat "$dir/recv.err")"
python3 - "$dir/recv.json" <<'PY' || fail "spoofed: $(cat "$dir/recv.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["media_packets_received"] == 2000, r["media_packets_received"]
assert r["channel"].endswith(", 1488 frames closed early (over 512 open)"), r["channel"]
PY
echo "receiver under 2000 spoofed packets of its own SSRC: never more than 512 frames open"

# All of one frame (one timestamp): past 32 MiB of delivered units held in
# open frames the oldest closes at once, and what comes for it after is
# late, counted and not kept. Each packet is a whole 1188-byte unit, so the
# frame closes with the unit that takes it over 32 MiB; a build too slow to
# read the flood whole stays under the cap, and then nothing closes early.
# To an H.265 session the same bytes are single NAL units (type 32) too.
for codec in h264 h265; do
dir="$work/$codec-spoofed-frame" && mkdir -p "$dir"
start_recv "$dir/port" "$recv" --codec "$codec" --ssrc 0x7E5E1001 --rtcp-to 0 --latency 10000 --idle 1000 \
  --json "$dir/recv.json" > "$dir/recv.txt" 2> "$dir/recv.err"
rx=$rx_pid
python3 "$flood" spoof-frame 40000 "$rx_port" > /dev/null
wait_bounded "$rx" || fail "spoofed-frame: tevrtp-recv failed: $(cat "$dir/recv.err")"
python3 - "$dir/recv.json" <<'PY' || fail "spoofed-frame: $(cat "$dir/recv.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
got, unit, cap = r["media_packets_received"], 1188, 32 << 20
closing = cap // unit + 1  # the unit that takes the frame over the cap
if got >= closing:
    assert r["channel"].endswith(", 1 frames closed early (over 32 MiB held)"), r["channel"]
    assert r["units_after_deadline"] == got - closing, (r["units_after_deadline"], got)
else:
    assert "closed early" not in r["channel"] and r["units_after_deadline"] == 0, r
print("%d of 40000 read, %s" % (got, "the frame closed at the cap" if got >= closing else "under the cap"))
PY
echo "$codec receiver under one spoofed frame of 40000 packets: held to 32 MiB of open frames"
done

# --- memory that does not grow with the run ----------------------------------
# The receiver writes each frame to its output as the frame closes and
# keeps none, so its peak RSS is bounded by caps, not by the length of the
# run or by what a spoofer of its own SSRC gets delivered. The figures
# (bench/host_flood_rss.sh; a clean 4 s run peaks at about 7 MiB):
#  - a genuine 80 s stream at ten times real time: 32 MiB, for the clean
#    run, the session's 5 s frame window of this stream (8 MB) with as many
#    spare bytes, and the receiver's records per sequence number (at most
#    2^16 of each, some 6 MB); holding the stream took 58 MiB;
#  - 150,000 spoofed datagrams of the stream's SSRC racing the stream: 128
#    MiB, for the clean run, the session's 64 MiB cap on held packets, the
#    receiver's 32 MiB cap on open frames and its records; holding what was
#    delivered took 254 MiB (145 without --output), 168 at 300,000.
# Under the sanitizers the shadow memory dwarfs these figures: the outputs
# are still checked, the RSS only reported.
# name | flood kind | count | sender arguments | peak RSS MiB at most
memory_cases=(
  "long-stream|none|0|--loop 20 --rate 10|32"
  "spoofed-own-ssrc|spoof|150000|--rate 4|128"
)
for row in "${memory_cases[@]}"; do
  IFS='|' read -r name kind count send_args bound <<< "$row"
  dir="$work/memory-$name" && mkdir -p "$dir"
  start_recv "$dir/port" /usr/bin/time -f '%M' -o "$dir/rss" "$recv" --rtcp-to 0 --reference "$sample" \
    --idle 1000 --output "$dir/out.h264" --json "$dir/recv.json" > "$dir/recv.txt" 2> "$dir/recv.err"
  rx=$rx_pid
  # shellcheck disable=SC2086
  timeout 60 "$send" --input "$sample" --port "$rx_port" --rtcp-port 0 $send_args --json "$dir/send.json" \
    > "$dir/send.txt" 2>&1 &
  tx=$!
  [ "$count" = 0 ] || python3 "$flood" "$kind" "$count" "$rx_port" > /dev/null
  wait_bounded "$tx" || fail "memory-$name: tevrtp-send failed: $(cat "$dir/send.txt")"
  wait_bounded "$rx" || fail "memory-$name: tevrtp-recv failed: $(cat "$dir/recv.err")"
  python3 - "$dir/send.json" "$dir/recv.json" "$dir/out.h264" "$sample" "$kind" "$dir/rss" "$bound" \
    "${TEVRTP_SANITIZED:-}" <<'PY' || fail "memory-$name: $(cat "$dir/recv.txt")"
import json, sys
sent, got = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
kind, bound, sanitized = sys.argv[5], int(sys.argv[7]), sys.argv[8] != ""

def nals(path):
    units = open(path, "rb").read().split(b"\x00\x00\x01")[1:]
    return [u[:-1] if u.endswith(b"\x00") else u for u in units]

ref, out = nals(sys.argv[4]), nals(sys.argv[3])
loops = sent["nal_units_input"] // len(ref)
if kind == "none":
    # Nothing but the stream: the output is the input, every time round.
    assert got["media_packets_received"] == sent["media_packets_sent"], got
    assert out == ref * loops, (len(out), len(ref), loops)
else:
    # What the stream got through is in the output as sent: its units,
    # among the spoofer's, in the input's order and each one whole.
    known = set(ref)
    genuine = [u for u in out if u in known]
    at = 0
    for u in genuine:
        while at < len(ref) and ref[at] != u:
            at += 1
        assert at < len(ref), "a unit of the stream out of order"
        at += 1
    assert len(genuine) >= got["nal_units_intact"] > 0, (len(genuine), got["nal_units_intact"])
    # The spoofer's packets went through to the session, as they may without SRTP.
    assert got["media_packets_received"] > sent["media_packets_sent"], got
rss_mib = int(open(sys.argv[6]).read().split()[-1]) / 1024.0
print("peak RSS %.1f MiB (at most %d)%s" % (rss_mib, bound, ", not held to it under the sanitizers" if sanitized else ""))
assert sanitized or rss_mib <= bound, "peak RSS %.1f MiB over %d MiB" % (rss_mib, bound)
PY
  no_leftovers "$dir"
  echo "receiver under $name: output as delivered, memory within its caps"
done

# --- what the sender hears on its RTCP port ---------------------------------
claim_port_pair void  # nobody listens there: the sender's media go nowhere
# name | kind | count
send_cases=(
  "malformed-rtcp|bad-rtcp|200"  # within the default socket buffer of the RTCP port
  "cname-not-utf8|cname-utf8|3"
  "cname-escapes|cname-esc|3"
)
for row in "${send_cases[@]}"; do
  IFS='|' read -r name kind count <<< "$row"
  dir="$work/send-$name" && mkdir -p "$dir"
  timeout 60 "$send" --input "$sample" --port "$void" --rtcp-port "$rtcp" --rtcp-format rfc3550 --rate 4 \
    --linger 1000 --json "$dir/send.json" > "$dir/send.txt" 2> "$dir/send.err" &
  tx=$!
  wait_udp_port "$rtcp" "$tx"
  python3 "$flood" "$kind" "$count" "$rtcp" > /dev/null
  wait_bounded "$tx" || fail "send-$name: tevrtp-send failed: $(cat "$dir/send.err")"
  python3 - "$dir/send.json" "$dir/send.txt" "$kind" "$count" <<'PY' || fail "send-$name: $(cat "$dir/send.txt")"
import json, sys
report, text, kind, count = json.load(open(sys.argv[1])), open(sys.argv[2], "rb").read(), sys.argv[3], int(sys.argv[4])
assert b"\x1b" not in text and b"\x07" not in text, "a peer's bytes reached the terminal"
cname = report["rtcp"]["cname"]
if kind == "bad-rtcp":
    assert report["refused"]["rtcp_malformed"] == count, report["refused"]
elif kind == "cname-utf8":
    assert cname == "peer\ufffd\ufffd\ufffd\ufffdname", repr(cname)
    assert b"peer\\xff\\xfe\\xc0\\xafname" in text, text
else:
    assert cname == "evil\x1b[2J\x1b]0;owned\x07\nline", repr(cname)
    assert b"evil\\x1b[2J\\x1b]0;owned\\x07\\x0aline" in text, text
PY
  echo "sender hearing $name: ends normally, JSON valid, the peer's text escaped"
done

# --- inputs that never end, and refused runs that leave nothing -------------
mkfifo "$work/fifo"
write_srtp_key "$work/good.key"
printf 'inline:short\n' > "$work/bad.key" && chmod 600 "$work/bad.key"
# status | message part | program and arguments (outputs in $work/out)
refusals=(
  "1|'$work/fifo': a FIFO, not a regular file|$send --input $work/fifo --rtcp-port 0"
  "1|'/dev/zero': a character device, not a regular file|$recv --reference /dev/zero --port 0"
  "1|'$work/fifo': a FIFO, not a regular file|$send --srtp-key-file $work/fifo --rtcp-port 0 --sdp $work/out/o.sdp --json $work/out/o.json"
  "1|'$work/fifo': a FIFO, not a regular file|$recv --srtp-key-file $work/fifo --port 0 --json $work/out/r.json"
  "1|key file $work/bad.key|$send --srtp-key-file $work/bad.key --rtcp-port 0 --sdp $work/out/o.sdp --json $work/out/o.json"
  "2|--ssrc must be an SSRC|$recv --ssrc 0x1g --port 0"
  "2|--ssrc must fit 32 bits|$recv --ssrc 4294967296 --port 0"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r want part cmd <<< "$row"
  rm -rf "$work/out" && mkdir -p "$work/out"
  rc=0
  # shellcheck disable=SC2086
  timeout 10 $cmd > /dev/null 2> "$work/err.txt" || rc=$?
  [ "$rc" = "$want" ] || fail "'$cmd' exited with $rc, expected $want: $(cat "$work/err.txt")"
  grep -qF -- "$part" "$work/err.txt" || fail "'$cmd' said: $(cat "$work/err.txt")"
  [ -z "$(ls -A "$work/out")" ] || fail "'$cmd' left $(ls -A "$work/out")"
done
echo "endless inputs and bad keys refused with the reason, nothing left behind"

# A file cut in the middle of the first of a picture's two slices: sent,
# with a warning naming the cut.
python3 - "$sample" "$work/cut.h264" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
starts = [m.end() for m in re.finditer(b"\x00\x00\x01", data)]
slices = [i for i, s in enumerate(starts[:-1]) if data[s] & 0x1F in (1, 5) and data[starts[i + 1]] & 0x1F in (1, 5)]
i = slices[len(slices) // 2]
open(sys.argv[2], "wb").write(data[: (starts[i] + starts[i + 1]) // 2])
PY
rc=0
timeout 60 "$send" --input "$work/cut.h264" --rtcp-port 0 --rate 0 --port "$void" > /dev/null 2> "$work/err.txt" || rc=$?
[ "$rc" = 0 ] || fail "a cut file was not sent: $(cat "$work/err.txt")"
grep -qF "tevrtp-send: warning: the input ends inside its last picture" "$work/err.txt" ||
  fail "no warning for a cut file: $(cat "$work/err.txt")"
timeout 60 "$send" --rtcp-port 0 --rate 0 --port "$void" > /dev/null 2> "$work/err.txt" || fail "the sample was not sent"
! grep -qF "warning" "$work/err.txt" || fail "the whole sample drew: $(cat "$work/err.txt")"
echo "a file cut inside a picture is sent with a warning naming the cut"

# An RTCP port in use: exit 3, and neither the SDP nor the JSON stays.
rm -rf "$work/out" && mkdir -p "$work/out"
start_recv "$work/busy-port" "$recv" --first-timeout 600000 --rtcp-to 0 > /dev/null 2>&1
busy=$rx_pid
rc=0
timeout 20 "$send" --rtcp-port "$rx_port" --sdp "$work/out/o.sdp" --json "$work/out/o.json" > /dev/null \
  2> "$work/err.txt" || rc=$?
[ "$rc" = 3 ] || fail "a sender whose RTCP port is taken exited with $rc: $(cat "$work/err.txt")"
[ -z "$(ls -A "$work/out")" ] || fail "a refused sender left $(ls -A "$work/out")"

# --- signals ------------------------------------------------------------------
# SIGINT to that idle receiver: exit 130, its report printed and written.
kill -INT "$busy"
rc=0
wait_bounded "$busy" || rc=$?
[ "$rc" = 130 ] || fail "SIGINT: tevrtp-recv exited with $rc"

# A whole stream received, then SIGINT long before the idle time is up:
# the output and the JSON hold all of it.
dir="$work/sigint" && mkdir -p "$dir"
start_recv "$dir/port" "$recv" --rtcp-to 0 --reference "$sample" --idle 600000 --output "$dir/out.h264" \
  --json "$dir/recv.json" > "$dir/recv.txt" 2> "$dir/recv.err"
rx=$rx_pid
timeout 60 "$send" --input "$sample" --port "$rx_port" --rtcp-port 0 --rate 4 --json "$dir/send.json" > /dev/null 2>&1 ||
  fail "tevrtp-send failed"
kill -INT "$rx"
rc=0
wait_bounded "$rx" || rc=$?
[ "$rc" = 130 ] || fail "SIGINT: tevrtp-recv exited with $rc: $(cat "$dir/recv.err")"
grep -qF "tevrtp-recv report" "$dir/recv.txt" || fail "SIGINT: no report printed"
grep -qF "stopped by SIGINT" "$dir/recv.err" || fail "SIGINT: $(cat "$dir/recv.err")"
python3 - "$dir/send.json" "$dir/recv.json" "$dir/out.h264" "$sample" <<'PY' || fail "SIGINT: $(cat "$dir/recv.txt")"
import json, os, sys
sent, got = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
assert got["media_packets_received"] == sent["media_packets_sent"], got
assert got["nal_units_intact"] == got["nal_units_input"], got
# The sample's NAL units behind 4-byte start codes: the output holds them all.
assert os.path.getsize(sys.argv[3]) >= os.path.getsize(sys.argv[4]) - 4 * got["nal_units_input"], sys.argv[3]
PY

# SIGTERM to a sender still in its start delay: exit 143, its JSON written.
dir="$work/sigterm" && mkdir -p "$dir"
timeout 60 "$send" --input "$sample" --port "$void" --rtcp-port "$rtcp" --start-delay 60000 --sdp "$dir/s.sdp" \
  --json "$dir/send.json" > "$dir/send.txt" 2> "$dir/send.err" &
tx=$!
wait_udp_port "$rtcp" "$tx"
kill -TERM "$tx"
rc=0
wait_bounded "$tx" || rc=$?
[ "$rc" = 143 ] || fail "SIGTERM: tevrtp-send exited with $rc: $(cat "$dir/send.err")"
grep -qF "tevrtp-send report" "$dir/send.txt" || fail "SIGTERM: no report printed"
[ "$(json_int "$dir/send.json" media_packets_sent)" = 0 ] || fail "SIGTERM: $(cat "$dir/send.json")"
[ -s "$dir/s.sdp" ] || fail "SIGTERM: the SDP published before the start delay is gone"
no_leftovers "$work"
echo "SIGINT and SIGTERM: reports printed, outputs written, exit 130 and 143"
echo "hostile network and careless hands: all checks passed"
