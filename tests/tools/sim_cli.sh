#!/usr/bin/env bash
# tevrtp-sim from the outside: refusals with their exit status and message,
# determinism of a seed, and the main job's promise on the bundled sample
# (rs:10,4 at 5 % independent loss: residual loss at the ideal bound, no
# damaged unit, no delivered unit that differs from the input).
# The main job's checks run for both codecs (--codec h264 and h265, each on
# its bundled sample); the H.265 refusals have their own.
# Arguments: tevrtp-sim work-dir
set -euo pipefail
sim=$1 work=$2
samples=$(cd "$(dirname "$0")/../../data" && pwd)
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect_refusal STATUS MESSAGE-PART ARGS...
expect_refusal() {
  local want=$1 part=$2 rc=0
  shift 2
  "$sim" "$@" > /dev/null 2> "$work/err.txt" || rc=$?
  [ "$rc" = "$want" ] || fail "'$*' exited with $rc, expected $want"
  grep -qF -- "$part" "$work/err.txt" || fail "'$*' said: $(cat "$work/err.txt")"
}

: > "$work/empty.h264"
printf 'no start code here' > "$work/garbage.h264"
expect_refusal 1 "cannot open input file" --input "$work/does-not-exist.h264"
expect_refusal 1 "holds no NAL unit" --input "$work/empty.h264"
expect_refusal 1 "holds no NAL unit" --input "$work/garbage.h264"
expect_refusal 1 "cannot read input file" --input "$work"
# Files that are no H.264 byte stream at all: a program, an MP4 file's first
# box, units with the forbidden bit or a type no byte stream carries.
printf '\0\0\0\040ftypisom\0\0\002\0isomiso2avc1mp41\0\0\0\1\145\210' > "$work/movie.mp4"
printf '\0\0\0\1\147\102\0\0\0\1\345\210' > "$work/forbidden.h264"
printf '\0\0\0\1\147\102\0\0\0\1\170\210' > "$work/stap.h264"
expect_refusal 1 "is not an H.264 Annex-B byte stream: it does not open with a start code" --input "$sim"
expect_refusal 1 "is not an H.264 Annex-B byte stream: it does not open with a start code" --input "$work/movie.mp4"
expect_refusal 1 "NAL unit 2 has the forbidden bit set" --input "$work/forbidden.h264"
expect_refusal 1 "NAL unit 2 has type 24" --input "$work/stap.h264"
expect_refusal 2 "--loss: must be a number from 0 to 0.9" --loss 1.5
expect_refusal 2 "--mtu: must be a whole number from 64 to 8000" --mtu 20
expect_refusal 2 "--fec xor:G needs a group size G from 1 to 24" --fec xor:30
expect_refusal 2 "K + M <= 256" --fec rs:250,10
expect_refusal 2 "--burst: must be a number from 1 to 1000" --burst 0.5 --loss 0.1
expect_refusal 2 "--latency: must be a number from 1 to 4000" --latency 0
expect_refusal 2 "not expected: --bogus" --bogus
expect_refusal 2 "--seed: 1 required" --seed
expect_refusal 2 "--plot requires --sweep" --plot "$work/never.svg"
expect_refusal 2 "--sweep-seeds requires --sweep" --sweep-seeds 3
expect_refusal 2 "--log requires --sweep" --log
expect_refusal 2 "--fec-span must be auto or a whole number of frames from 1 to 64" --fec-span 0
expect_refusal 2 "--burst requires --loss or --sweep" --burst 3
expect_refusal 2 "--loss excludes --sweep" --sweep --loss 0.1
expect_refusal 2 "--output excludes --sweep" --sweep --output "$work/never.h264"

# --codec: the input is checked as a stream of that codec; a file of the
# other codec is refused as such and named, not misread.
expect_refusal 2 "--codec must be h264 or h265, got 'h266'" --codec h266
expect_refusal 1 "is not an H.265 Annex-B byte stream: NAL unit 1 has a temporal id plus 1 of 0, which no H.265 header \
has; it reads as an H.264 stream (--codec h264)" --codec h265 --input "$samples/sample.h264"
expect_refusal 1 "is not an H.264 Annex-B byte stream: NAL unit 2 has type 0, which no H.264 byte stream carries; it \
reads as an H.265 stream (--codec h265)" --input "$samples/sample.h265"
printf '\0\0\0\1\100\1\0\0\0\1\140\1' > "$work/type48.h265"
printf '\0\0\0\1\102\1\0\0\0\1\104\1\0\0\0\1\046\1\257' > "$work/no-vps.h265"
expect_refusal 1 "is not an H.265 Annex-B byte stream: NAL unit 2 has type 48" --codec h265 --input "$work/type48.h265"
expect_refusal 1 "holds no video parameter set" --codec h265 --input "$work/no-vps.h265"
expect_refusal 1 "holds no NAL unit (expected an H.265 Annex-B byte stream)" --codec h265 --input "$work/garbage.h264"
expect_refusal 1 "is not an H.265 Annex-B byte stream: it does not open with a start code" --codec h265 --input "$sim"

# Nothing is written before a refused run, and outputs are claimed before
# the run starts.
expect_refusal 1 "not an H.264 Annex-B byte stream" --input "$sim" --output "$work/never.h264" --json "$work/never.json"
expect_refusal 3 "cannot open output file '$work/none/x.json'" --output "$work/never.h264" --json "$work/none/x.json"
[ ! -e "$work/never.h264" ] && [ ! -e "$work/never.json" ] && [ ! -e "$work/never.svg" ] ||
  fail "a refused run left files: $(ls "$work"/never.* 2>&1)"

codec_args=()
run() { "$sim" "${codec_args[@]}" "$@" 2> /dev/null; }

# The library's routine info lines stay out of a normal run; --verbose and
# TEVRTP_TRACE=info bring them back through the stand-in trace library.
unset TEVRTP_TRACE
"$sim" --fec rs:10,4 --loss 0.05 > /dev/null 2> "$work/quiet.txt"
[ ! -s "$work/quiet.txt" ] || fail "the main job wrote to stderr: $(head -3 "$work/quiet.txt")"
"$sim" --verbose --fec rs:10,4 --loss 0.05 > /dev/null 2> "$work/verbose.txt"
grep -q '^TEV Info: \[TevRtp\]: ' "$work/verbose.txt" || fail "--verbose shows no info line"
TEVRTP_TRACE=info "$sim" --fec rs:10,4 --loss 0.05 > /dev/null 2> "$work/env.txt"
# Sequence numbers start at random, so only the number of lines must match.
[ "$(wc -l < "$work/env.txt")" = "$(wc -l < "$work/verbose.txt")" ] || fail "TEVRTP_TRACE=info and --verbose differ"
run --fec rs:10,4 --loss 0.1 --burst 3 --jitter 20 --reorder 0.05 --seed 9 --json "$work/a.json" > "$work/a.txt"
run --fec rs:10,4 --loss 0.1 --burst 3 --jitter 20 --reorder 0.05 --seed 9 --json "$work/b.json" > "$work/b.txt"
# The sessions draw their first sequence numbers from the clock, so only
# the sequence number in the RTCP figures may differ between two runs.
same() {
  python3 - "$1" "$2" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
for r in (a, b):
    r["rtcp"].pop("extended_highest_seq")
sys.exit(0 if a == b else 1)
PY
}
same "$work/a.json" "$work/b.json" || fail "the same seed gave different reports"
run --fec rs:10,4 --loss 0.1 --burst 3 --jitter 20 --reorder 0.05 --seed 10 --json "$work/c.json" > /dev/null
! same "$work/a.json" "$work/c.json" || fail "another seed gave the very same report"

field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"; }
# This channel loses a P frame whole and then every slice of the IDR frame
# after it; what arrives of the IDR (delimiter, SPS, PPS) is its own and
# byte-identical, and must not be counted against the lost P frame.
rc=0
run --burst 3 --loss 0.2 --seed 20 --json "$work/idr.json" > "$work/idr.txt" || rc=$?
[ "$rc" = 0 ] || fail "a slice-less IDR frame after a lost frame: exit $rc: $(cat "$work/idr.txt")"
[ "$(field "$work/idr.json" nal_unit_errors)" = 0 ] || fail "slice-less IDR frame: $(cat "$work/idr.txt")"

# Without --input, --codec h265 runs the bundled H.265 sample: four seconds
# of 25 pictures, each its own access unit.
codec_args=(--codec h265)
run --json "$work/h265.json" > /dev/null
[ "$(basename "$(field "$work/h265.json" input)")" = sample.h265 ] || fail "--codec h265 ran $(field "$work/h265.json" input)"
[ "$(field "$work/h265.json" frames_total)" = 100 ] || fail "H.265 access units: $(field "$work/h265.json" frames_total)"

for codec in h264 h265; do
codec_args=(--codec "$codec")
run --fec rs:10,4 --loss 0.05 --seed 1 --json "$work/main.json" --output "$work/out.h264" > "$work/main.txt"
[ "$(field "$work/main.json" media_lost)" -gt 0 ] || fail "the channel lost nothing; the check would prove nothing"
[ "$(field "$work/main.json" residual_lost)" = "$(field "$work/main.json" bound_residual_lost)" ] ||
  fail "residual loss is not at the bound: $(cat "$work/main.txt")"
[ "$(field "$work/main.json" nal_units_damaged)" = 0 ] || fail "damaged NAL units"
[ "$(field "$work/main.json" nal_unit_errors)" = 0 ] || fail "delivered units differ from the input"
[ "$(field "$work/main.json" rebuilt)" = "$(field "$work/main.json" media_lost)" ] || fail "not every loss rebuilt"
# The sender learns the receiver's view through RTCP: with this seed every
# report arrives and the last one counts every media packet the channel lost.
python3 - "$work/main.json" <<'PY' || fail "RTCP figures: $(cat "$work/main.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
t = r["rtcp"]
assert t["reports_received"] == t["reports_sent"] >= 4, t
assert t["cumulative_lost"] == r["media_lost"], t
assert t["cname"] == "receiver@tevrtp-sim", t
assert 0 < t["max_fraction_lost"] < 0.2, t
PY
cmp -s "$work/out.h264" <(python3 - "$samples/sample.$codec" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
out, i, starts = bytearray(), 0, []
while i + 3 <= len(data):
    if data[i] == 0 and data[i + 1] == 0 and data[i + 2] == 1:
        starts.append(i + 3); i += 3
    else:
        i += 1
for k, s in enumerate(starts):
    e = starts[k + 1] - 3 if k + 1 < len(starts) else len(data)
    while e > s and data[e - 1] == 0:
        e -= 1
    if e > s:
        out += b'\0\0\0\1' + data[s:e]
sys.stdout.buffer.write(bytes(out))
PY
) || fail "the output file is not the input's NAL units behind 4-byte start codes"

# Whatever the channel, the session must reach the ideal decoder's residual
# as the sink sees it, and never deliver a unit that differs from the input.
while read -r args; do
  # shellcheck disable=SC2086
  run $args --json "$work/case.json" > "$work/case.txt"
  [ "$(field "$work/case.json" residual_lost)" = "$(field "$work/case.json" bound_residual_lost)" ] ||
    fail "$args: residual above the bound: $(cat "$work/case.txt")"
  [ "$(field "$work/case.json" nal_unit_errors)" = 0 ] || fail "$args: delivered units differ from the input"
done <<'CASES'
--fec rs:10,4 --loss 0.2 --burst 4 --seed 2
--fec rs:2,1 --loss 0.4 --mtu 64 --seed 3
--fec rs:1,3 --loss 0.3 --seed 4
--fec rs:200,50 --loss 0.15 --mtu 8000 --seed 5
--fec xor:3 --loss 0.3 --jitter 50 --reorder 0.3 --seed 6
--fec xor:24 --loss 0.05 --mtu 300 --seed 7
--fec xor:1 --loss 0.1 --burst 2 --seed 8
--fec none --loss 0.2 --mtu 100 --seed 9
CASES

# Overhead as the scheme says: per-frame blocks pay ceil(M k / K) parity
# for a short block, blocks over frames are nearly all full; bytes cost more
# than packets (FEC packets are as long as their block's longest packet).
run --fec rs:10,4 --fec-span 1 --json "$work/span1.json" > /dev/null
run --fec rs:10,4 --json "$work/spanauto.json" > "$work/spanauto.txt"
python3 - "$work/span1.json" "$work/spanauto.json" <<'PY' || fail "overhead: $(cat "$work/spanauto.txt")"
import json, sys
one, auto = (json.load(open(p)) for p in sys.argv[1:3])
assert 40 < one["overhead_percent"] < 50, one["overhead_percent"]
assert 40 <= auto["overhead_percent"] < 41, auto["overhead_percent"]
for r in (one, auto):
    assert r["overhead_bytes_percent"] > r["overhead_percent"], r
    assert abs(r["overhead_bytes_percent"] - 100 * r["fec_bytes_sent"] / r["media_bytes_sent"]) < 1e-3, r
PY
grep -q 'blocks over up to 5 frames' "$work/spanauto.txt" || fail "span not reported: $(cat "$work/spanauto.txt")"

# Retransmission: NACKs for what FEC cannot rebuild, answered with RTX.
# Resent packets that arrive in time count as present for the bound too, so
# the session must still reach it; the overhead counts them.
while read -r args; do
  # shellcheck disable=SC2086
  run $args --nack --json "$work/nack.json" > "$work/nack.txt"
  python3 - "$work/nack.json" <<'PY' || fail "$args --nack: $(cat "$work/nack.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
x = r["retransmission"]
assert r["residual_lost"] == r["bound_residual_lost"], r
assert r["nal_unit_errors"] == 0, r
assert x["resent"] <= x["requested"] and x["recovered"] <= x["resent"], x
expected = 100 * (r["fec_packets_sent"] + x["resent"]) / r["media_packets_sent"]
assert abs(r["total_overhead_percent"] - expected) < 1e-3, (r["total_overhead_percent"], expected)
PY
done <<'CASES'
--fec none --loss 0.05 --burst 3 --seed 1
--fec rs:10,2 --fec-span 1 --loss 0.1 --burst 3 --seed 2
--fec rs:10,4 --loss 0.2 --burst 4 --seed 3
--fec xor:5 --loss 0.1 --jitter 20 --reorder 0.2 --seed 4
CASES
run --fec none --loss 0.05 --burst 3 --seed 1 --nack --json "$work/nack.json" > "$work/nack.txt"
python3 - "$work/nack.json" <<'PY' || fail "NACK without FEC: $(cat "$work/nack.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
x = r["retransmission"]
assert r["media_lost"] > 20 and x["recovered"] > 20, r
assert r["residual_lost"] == 0 and x["too_late"] == 0, r
assert r["total_overhead_percent"] < 10, r
PY
grep -q 'recovered by resending' "$work/nack.txt" || fail "no retransmission section: $(cat "$work/nack.txt")"

# rs:auto: the sender follows the reports; each choice is in the series,
# within the code's limits, and the session still reaches the bound.
expect_refusal 2 "--target sets the aim of --fec rs:auto" --fec rs:10,4 --target 0.5
for extra in "" "--nack" "--target 0.5 --fec-span 2"; do
  # shellcheck disable=SC2086
  run --fec rs:auto --loss 0.05 --burst 3 --seed 1 $extra --json "$work/auto.json" > "$work/auto.txt"
  python3 - "$work/auto.json" <<'PY' || fail "rs:auto $extra: $(cat "$work/auto.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
c = r["fec_choices"]
assert r["fec"].startswith("rs:auto"), r["fec"]
assert len(c) >= 4 and c[0]["at_ms"] == 0, c
assert all(a["at_ms"] < b["at_ms"] for a, b in zip(c, c[1:])), c
for x in c:
    assert (x["k"] == 0) == (x["m"] == 0) and x["k"] + x["m"] <= 256 and 1 <= x["span"] <= 5, x
assert r["residual_lost"] == r["bound_residual_lost"] and r["nal_unit_errors"] == 0, r
PY
done
grep -q 'FEC choices over time' "$work/auto.txt" || fail "no choices in the text report"
done
codec_args=()

# Without FEC every loss stays, and the bound says so too.
run --fec none --loss 0.05 --seed 1 --json "$work/none.json" > /dev/null
[ "$(field "$work/none.json" residual_lost)" = "$(field "$work/none.json" media_lost)" ] || fail "no FEC rebuilt something"
[ "$(field "$work/none.json" bound_residual_lost)" = "$(field "$work/none.json" media_lost)" ] || fail "bound without FEC"

run --sweep --sweep-points 3 --sweep-max 0.1 --sweep-seeds 4 --plot "$work/sweep.svg" > "$work/sweep.txt"
grep -q '<svg' "$work/sweep.svg" || fail "no SVG written"
# Not on a terminal: no progress bar, and the trace lines stay off too.
"$sim" --sweep --log --sweep-points 2 --sweep-seeds 1 --plot "$work/log.svg" > /dev/null 2> "$work/sweep-err.txt"
[ ! -s "$work/sweep-err.txt" ] || fail "a sweep wrote to stderr: $(head -c 300 "$work/sweep-err.txt")"
grep -q 'residual media packet loss (%, logarithmic)' "$work/log.svg" || fail "--log drew no logarithmic axis"
for scheme in none xor:5 rs:10,2 rs:auto rs:auto+nack; do
  [ "$(grep -c "^$scheme " "$work/sweep.txt")" = 3 ] || fail "sweep table, $scheme: $(cat "$work/sweep.txt")"
done
# The sweep at equal cost: every scheme's curve, the session at the ideal
# decoder's bound at every point, and a plot with the ideal code's curve.
expect_refusal 2 "--sweep-cost requires --sweep" --sweep-cost
expect_refusal 2 "--sweep-loss requires --sweep-cost" --sweep --sweep-loss 0.1
run --sweep --sweep-cost --burst 3 --sweep-seeds 1 --plot "$work/cost.svg" --json "$work/cost.json" > "$work/cost.txt"
python3 - "$work/cost.json" <<'PY' || fail "cost sweep: $(cat "$work/cost.txt")"
import json, sys
r = json.load(open(sys.argv[1]))
points = r["cost_sweep"]
schemes = {p["scheme"] for p in points}
assert len(schemes) == 5, schemes
for p in points:
    assert p["residual_loss_percent"] == p["bound_residual_percent"], p
    assert p["total_overhead_percent"] >= p["overhead_percent"], p
fixed = [p for p in points if p["scheme"].startswith("rs:30")]
assert all(a["overhead_percent"] < b["overhead_percent"] for a, b in zip(fixed, fixed[1:])), fixed
PY
grep -q 'ideal code, blocks of' "$work/cost.svg" || fail "no ideal-code curve in the cost plot"
# Outputs go under a temporary name until written; none stays behind.
left=$(find "$work" -name '.*.part-*' | head -n 3)
[ -z "$left" ] || fail "temporary outputs left behind: $left"
echo "tevrtp-sim command line: all checks passed"
