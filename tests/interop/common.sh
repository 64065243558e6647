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

# A UDP port pair (p, p + 1) free on 127.0.0.1 right now. Builds of the
# same tree may run these tests at the same time, so no port is fixed; the
# short race between asking and binding is accepted.
free_port_pair() {
  python3 - <<'PY'
import socket
for _ in range(200):
    a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    a.bind(("127.0.0.1", 0))
    p = a.getsockname()[1]
    if p % 2 or p >= 65534:
        a.close()
        continue
    b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        b.bind(("127.0.0.1", p + 1))
    except OSError:
        a.close()
        continue
    a.close()
    b.close()
    print(p)
    break
PY
}

# Starts tevrtp-recv on a port of the system's choosing and waits (at most
# 10 s) for the port file it writes; prints nothing, sets rx_pid and rx_port.
start_recv() {
  local port_file=$1
  shift
  rm -f "$port_file"
  timeout 40 "$@" --port 0 --port-file "$port_file" &
  rx_pid=$!
  for _ in $(seq 200); do
    if [ -s "$port_file" ]; then
      rx_port=$(cat "$port_file")
      return 0
    fi
    sleep 0.05
  done
  fail "tevrtp-recv did not start listening"
}

# Waits (at most 30 s: a first GStreamer run builds its plugin registry)
# until something listens on UDP port $1; the peer must be bound before the
# first packet goes out or the start is lost.
wait_udp_port() {
  local hex
  hex=$(printf ':%04X ' "$1")
  for _ in $(seq 600); do
    if grep -qi "$hex" /proc/net/udp; then return 0; fi
    sleep 0.05
  done
  fail "nothing listens on UDP port $1"
}

# Waits (at most 30 s) for a background process and returns its status.
wait_bounded() {
  local pid=$1
  for _ in $(seq 600); do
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
