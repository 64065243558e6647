# Helpers of the interop tests: bounded waits, peer checks, report fields.
# Each test runs on 127.0.0.1 only, with a port of its own, and every wait
# and every peer process is bounded with timeout.
set -euo pipefail

SKIP=77  # ctest's SKIP_RETURN_CODE

fail() { echo "FAIL: $*" >&2; exit 1; }

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit "$SKIP"; }
  done
}

need_gst_element() {
  for e in "$@"; do
    gst-inspect-1.0 "$e" >/dev/null 2>&1 || { echo "skipped: GStreamer element $e is missing"; exit "$SKIP"; }
  done
}

# claim_port_pair VAR: a UDP port pair (p, p + 1) for this script alone, p
# stored in VAR. Peers such as ffmpeg or GStreamer's udpsrc cannot bind port
# 0 and say what they got, so the test chooses for them. A port the system
# handed out and took back could go to any socket that binds port 0 or sends
# before the peer binds it, so the pair lies outside the ephemeral range,
# which the system never hands out; a lock file held until the script ends
# keeps the tests that run at the same time (other builds too) apart, and
# both ports are bound once to see that nothing else holds them.
PORT_LOCK_DIR=${TMPDIR:-/tmp}/tevrtp-test-ports-$(id -u)
claim_port_pair() {
  local -n claimed=$1
  local low high below above r p fd
  read -r low high < /proc/sys/net/ipv4/ip_local_port_range
  below=$(( low > 10002 ? (low - 10000) / 2 - 1 : 0 ))
  above=$(( high < 65532 ? (65534 - high) / 2 - 1 : 0 ))
  [ $((below + above)) -gt 0 ] || fail "no UDP ports outside the ephemeral range $low-$high"
  mkdir -p "$PORT_LOCK_DIR"
  for _ in $(seq 500); do
    r=$(( (RANDOM * 32768 + RANDOM) % (below + above) ))
    if [ "$r" -lt "$below" ]; then p=$((10000 + 2 * r)); else p=$((high + 1 + (high + 1) % 2 + 2 * (r - below))); fi
    exec {fd}> "$PORT_LOCK_DIR/$p.lock"
    if flock -n "$fd" && port_pair_unbound "$p"; then
      claimed=$p
      return 0
    fi
    exec {fd}>&-
  done
  fail "no free UDP port pair outside the ephemeral range $low-$high"
}

# Whether nothing holds UDP port $1 or $1 + 1 on any local address.
port_pair_unbound() {
  python3 - "$1" <<'PY'
import socket, sys
p = int(sys.argv[1])
held = []
try:
    for port in (p, p + 1):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        held.append(s)
        s.bind(("", port))
except OSError:
    sys.exit(1)
PY
}

# wait_for_line FILE PID WHAT: waits until FILE holds a whole line (a port
# number, written once the writer listens) while process PID still runs.
# The deadline is a safety net for a machine under load, not a timing check.
wait_for_line() {
  local file=$1 pid=$2 what=$3 line deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if IFS= read -r line 2>/dev/null < "$file"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "$what ended before it listened"
    sleep 0.05
  done
  fail "$what did not listen within 60 s"
}

# Starts tevrtp-recv on a port of the system's choosing and waits for the
# port file it writes once bound; prints nothing, sets rx_pid and rx_port.
start_recv() {
  local port_file=$1
  shift
  rm -f "$port_file"
  timeout 120 "$@" --port 0 --port-file "$port_file" &
  rx_pid=$!
  wait_for_line "$port_file" "$rx_pid" "tevrtp-recv"
  rx_port=$(cat "$port_file")
}

# wait_udp_port PORT PID: waits until process PID (a peer that may first
# build GStreamer's plugin registry) has bound UDP port PORT; it must listen
# before the first packet goes out or the start is lost. The port is one
# claim_port_pair gave this script, so whoever binds it is the peer.
wait_udp_port() {
  local port=$1 pid=$2 hex deadline=$((SECONDS + 60))
  hex=$(printf '%04X' "$port")
  while [ "$SECONDS" -lt "$deadline" ]; do
    # The local address column only: "  sl: 0100007F:13C4 00000000:0000 ..."
    if grep -qE "^ *[0-9]+: [0-9A-F]{8}:$hex " /proc/net/udp; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the peer ended before it bound UDP port $port"
    sleep 0.05
  done
  fail "nothing listens on UDP port $port after 60 s"
}

# wait_bounded PID: waits (at most 120 s, a safety net) for a background
# process and returns its status.
wait_bounded() {
  local pid=$1 deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  fail "process $pid did not end"
}

frame_count() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"
}

# Decodes the whole file; any decoder message is a failure. A decode with
# missing frames may print nothing, so callers compare frame counts too.
check_decodes() {
  local log
  log=$(ffmpeg -v error -xerror -i "$1" -f null - 2>&1) || fail "ffmpeg cannot decode $1: $log"
  [ -z "$log" ] || fail "decoding $1 reported: $log"
}

# A number from a flat JSON report: json_int FILE KEY
json_int() {
  python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]]; print(-1 if v is None else v)' "$1" "$2"
}

# Fixed SRTP test keys in the RFC 4568 inline form: the bytes 0, 1, 2 ... as
# master key and salt, 30 of them (28 for AEAD_AES_128_GCM); the same 30
# bytes in hex for GStreamer's srtp-key caps field.
SRTP_KEY_AES_CM=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd
SRTP_KEY_GCM=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGw==
SRTP_KEY_HEX=000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d
TEVRTP_SEND_SSRC=2120093697  # tevrtp-send's media SSRC, 0x7E5E1001

# write_srtp_key FILE [SUITE]: the fixed key for SUITE, readable by its owner only.
write_srtp_key() {
  local key=$SRTP_KEY_AES_CM
  [ "${2:-}" = AEAD_AES_128_GCM ] && key=$SRTP_KEY_GCM
  printf 'inline:%s\n' "$key" > "$1"
  chmod 600 "$1"
}

# A number from a nested JSON object: json_sub FILE OBJECT KEY
json_sub() {
  python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]][sys.argv[3]]; print(-1 if v is None else v)' \
    "$1" "$2" "$3"
}
