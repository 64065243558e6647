"""A hostile receiver for tevrtp-send --nack: it takes in the RTP stream on
one port and, every 5 ms, sends a generic NACK (RFC 4585, documented RTCP
form) for every media packet it has had in the last 200, and once for all
65536 numbers, to the sender's RTCP port. At the end it prints the media and
resent byte counts it saw and their ratio.

Arguments: rtp-port rtcp-port seconds media-ssrc
"""
import select
import socket
import struct
import sys
import time

rtp_port, rtcp_port, seconds, media_ssrc = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4], 0)
rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
rtp.bind(("127.0.0.1", rtp_port))
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)


def nack(seqs):
    fci = b""
    i = 0
    while i < len(seqs):
        pid, blp = seqs[i], 0
        i += 1
        while i < len(seqs) and 1 <= (seqs[i] - pid) % 65536 <= 16:
            blp |= 1 << ((seqs[i] - pid) % 65536 - 1)
            i += 1
        fci += struct.pack("!HH", pid, blp)
    # The documented form counts the words of the whole packet.
    words = 3 + len(fci) // 4
    return struct.pack("!BBHII", 0x81, 205, words, 0x0BAD0BAD, media_ssrc) + fci


media_bytes = rtx_bytes = rtx_packets = nacks = 0
seen = []
end = time.monotonic() + seconds
next_nack = time.monotonic()
sent_all = False
while time.monotonic() < end:
    ready, _, _ = select.select([rtp], [], [], 0.002)
    if ready:
        data = rtp.recv(65536)
        if len(data) >= 12:
            pt = data[1] & 0x7F
            if pt == 98:
                media_bytes += len(data)
                seen.append(struct.unpack("!H", data[2:4])[0])
                seen = seen[-200:]
            elif pt == 99:
                rtx_bytes += len(data)
                rtx_packets += 1
    now = time.monotonic()
    if now >= next_nack and seen:
        next_nack = now + 0.005
        if not sent_all and len(seen) >= 100:
            # One NACK of 4096 entries names every number; the sender reads
            # only what its queue holds.
            out.sendto(nack(list(range(0, 65536, 17))[:4096]), ("127.0.0.1", rtcp_port))
            sent_all = True
        out.sendto(nack(sorted(set(seen), key=lambda s: (s - seen[0]) % 65536)), ("127.0.0.1", rtcp_port))
        nacks += 1
print(f"nacks {nacks} media_bytes {media_bytes} rtx_packets {rtx_packets} rtx_bytes {rtx_bytes}")
print(f"amplification {rtx_bytes / media_bytes if media_bytes else 0:.3f}")
