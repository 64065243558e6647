#!/usr/bin/env bash
# What a protected tevrtp-recv refuses, end to end over loopback:
#  - a sender under another key: nothing delivered, every datagram counted
#    as wrong-key, exit 4 with a message that says so, and the key file
#    that others may read draws a warning;
#  - through a relay that flips one bit in one packet, replays another and
#    slips in an unprotected and a malformed datagram: exactly those are
#    dropped, by reason, and every other packet is delivered.
# No key byte may ever appear in what the programs print.
# Arguments: tevrtp-send tevrtp-recv sample work-dir
source "$(dirname "$0")/../interop/common.sh"
send=$1 recv=$2 sample=$3 work=$4
need python3
mkdir -p "$work" && rm -f "$work"/*.json
write_srtp_key "$work/right.key"
printf 'inline:%s\n' "$(python3 -c 'import base64; print(base64.b64encode(bytes(range(100, 130))).decode())')" \
  > "$work/wrong.key"
chmod 644 "$work/wrong.key"

no_key_shown() {
  for f in "$@"; do
    ! grep -qF "${SRTP_KEY_AES_CM:0:12}" "$f" || fail "$f shows the key"
  done
}

# Under another key.
rc=0
start_recv "$work/port" "$recv" --rtcp-to 0 --reference "$sample" --idle 1500 --srtp-key-file "$work/wrong.key" \
  --json "$work/wrong.json" > "$work/wrong.txt" 2> "$work/wrong.err"
rx=$rx_pid
# Paced, so that every datagram reaches the receiver even when the machine
# does not run it for a moment: all of them must be counted.
timeout 120 "$send" --input "$sample" --port "$rx_port" --rtcp-port 0 --rate 2 --srtp-key-file "$work/right.key" \
  --json "$work/sent.json" > "$work/sent.txt" 2> "$work/sent.err" || fail "tevrtp-send failed"
wait_bounded "$rx" || rc=$?
[ "$rc" = 4 ] || fail "a receiver under the wrong key exited with $rc: $(cat "$work/wrong.err")"
sent=$(json_sub "$work/sent.json" srtp protected)
grep -qF "none of the $sent datagrams passed SRTP authentication (AES_CM_128_HMAC_SHA1_80)" "$work/wrong.err" ||
  fail "wrong-key message: $(cat "$work/wrong.err")"
grep -qF "key file $work/wrong.key can be read by other users" "$work/wrong.err" || fail "no warning for a readable key"
[ "$(json_sub "$work/wrong.json" srtp dropped_wrong_key)" = "$sent" ] || fail "wrong-key count: $(cat "$work/wrong.txt")"
[ "$(json_sub "$work/wrong.json" srtp unprotected)" = 0 ] || fail "something authenticated under the wrong key"
[ "$(json_int "$work/wrong.json" media_packets_received)" = 0 ] || fail "media reached the session"
[ "$(json_int "$work/wrong.json" nal_units_intact)" = 0 ] || fail "units delivered under the wrong key"
no_key_shown "$work"/wrong.* "$work"/sent.*

# Through a relay that tampers, replays and injects.
start_recv "$work/port" "$recv" --rtcp-to 0 --reference "$sample" --idle 1500 --srtp-key-file "$work/right.key" \
  --json "$work/relay.json" > "$work/relay.txt" 2> "$work/relay.err"
rx=$rx_pid target=$rx_port
rm -f "$work/relay-port"
timeout 120 python3 - "$work/relay-port" "$target" > "$work/relayed.txt" <<'PY' &
import os, socket, sys
port_file, target = sys.argv[1], ("127.0.0.1", int(sys.argv[2]))
inp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
inp.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
inp.bind(("127.0.0.1", 0))
with open(port_file + ".tmp", "w") as f:
    f.write("%d\n" % inp.getsockname()[1])
os.rename(port_file + ".tmp", port_file)
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
inp.settimeout(60)  # the sender may be slow to start on a loaded machine
n, kept = 0, None
while True:
    try:
        d = inp.recv(65536)
    except socket.timeout:
        break
    inp.settimeout(1.5)
    n += 1
    if n == 40:
        d = d[:30] + bytes([d[30] ^ 0x10]) + d[31:]  # one bit of the payload
    out.sendto(d, target)
    if n == 60:
        kept = d
    if n == 80:
        out.sendto(kept, target)  # the same packet again
    if n == 100:
        plain = bytes([0x80, 98, 0, 1, 0, 0, 0, 0, 0x0B, 0xAD, 0xF0, 0x0D]) + bytes(200)
        out.sendto(plain, target)  # RTP in the clear from a stranger
        out.sendto(bytes([0x80, 98, 0]), target)  # not even a header
print(n)
PY
relay=$!
wait_for_line "$work/relay-port" "$relay" "the relay"
timeout 120 "$send" --input "$sample" --port "$(cat "$work/relay-port")" --rtcp-port 0 --rate 2 \
  --srtp-key-file "$work/right.key" --json "$work/sent.json" > /dev/null 2>&1 || fail "tevrtp-send failed"
wait_bounded "$relay" || fail "the relay failed"
wait_bounded "$rx" || fail "tevrtp-recv failed: $(cat "$work/relay.err")"
python3 - "$work/sent.json" "$work/relay.json" "$(cat "$work/relayed.txt")" <<'PY' || fail "$(cat "$work/relay.txt")"
import json, sys
sent, got, relayed = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), int(sys.argv[3])
s = got["srtp"]
assert relayed == sent["srtp"]["protected"], (relayed, sent["srtp"])
assert (s["dropped_tampered"], s["dropped_replayed"], s["dropped_wrong_key"], s["dropped_malformed"]) == (1, 1, 1, 1), s
assert s["unprotected"] == relayed - 1, s
assert got["media_packets_received"] == sent["media_packets_sent"] - 1, got
# The tampered packet's unit never arrives whole; every other one does.
total, intact = got["nal_units_input"], got["nal_units_intact"]
assert total - 3 <= intact < total, (intact, total)
assert got["nal_unit_errors"] == 0, got
PY
no_key_shown "$work"/relay.* "$work"/sent.*
echo "protected tevrtp-recv: wrong key, a flipped bit, a replay and strangers all dropped by reason"
