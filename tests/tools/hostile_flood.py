#!/usr/bin/env python3
"""Hostile datagrams for the programs' tests and the flood benchmark, to
127.0.0.1 only, bounded by count: flood.py KIND COUNT PORT [SEED]

KIND is one of
  stranger     RTP of payload type 98, 14 bytes, one SSRC not the stream's
  small        RTP of payload type 98, 1200 bytes, a new SSRC each
  big          RTP of payload type 98, 65000 bytes, a new SSRC each
  spoof        as small, under the stream's own SSRC 0x7E5E1001, any
               sequence number and timestamp (no SRTP: anyone may)
  spoof-frame  as spoof, but all one frame: one timestamp, sequence numbers
               in order, each a whole non-IDR slice
  small-one    as small, all of one foreign SSRC, sequence numbers in order
  big-one      as big, all of one foreign SSRC, sequence numbers in order
  not-rtp      5 bytes, or version 0
  bad-rtcp     RTCP sender reports whose length field runs past the datagram
  cname-utf8   RFC 3550 RR + SDES whose CNAME is not UTF-8
  cname-esc    RFC 3550 RR + SDES whose CNAME holds ESC bytes and a newline
Prints the number of datagrams sent.
"""
import random
import socket
import struct
import sys

kind, count, port = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
STREAM_SSRCS = {0x7E5E1001, 0x7E5E1003, 0x7E5E1004}


def foreign_ssrc():
    while True:
        s = rng.getrandbits(32)
        if s not in STREAM_SSRCS:
            return s


def rtp(ssrc, size, seq=None):
    ts = rng.getrandbits(32) if seq is None else seq * 3000
    seq = rng.getrandbits(16) if seq is None else seq & 0xFFFF
    head = struct.pack("!BBHII", 0x80, 98, seq, ts & 0xFFFFFFFF, ssrc)
    return head + bytes(rng.getrandbits(8) for _ in range(min(size - 12, 64))) + bytes(max(0, size - 12 - 64))


def sdes_compound(cname):
    rr = struct.pack("!BBHI", 0x80, 201, 1, 0x0BADF00D)
    item = bytes([1, len(cname)]) + cname + b"\0"
    item += b"\0" * (-len(item) % 4)
    sdes = struct.pack("!BBHI", 0x81, 202, (4 + len(item)) // 4, 0x0BADF00D) + item
    return rr + sdes


def datagram(i):
    if kind == "stranger":
        return rtp(0x0BADF00D, 14)
    if kind == "small":
        return rtp(foreign_ssrc(), 1200)
    if kind == "big":
        return rtp(foreign_ssrc(), 65000)
    if kind == "spoof":
        return rtp(0x7E5E1001, 1200)
    if kind == "spoof-frame":
        head = struct.pack("!BBHII", 0x80, 98, (1000 + i) & 0xFFFF, 90000, 0x7E5E1001)
        return head + bytes([0x41]) + bytes([0x5A]) * 1187
    if kind == "small-one":
        return rtp(0x0BADF00D, 1200, 1000 + i)
    if kind == "big-one":
        return rtp(0x0BADF00D, 65000, 1000 + i)
    if kind == "not-rtp":
        return bytes([0x80, 98, 0, 1, 2]) if i % 2 == 0 else bytes([0x00, 98]) + bytes(30)
    if kind == "bad-rtcp":
        return struct.pack("!BBHI", 0x80, 200, 40, 0x7E5E1001) + bytes(20)
    if kind == "cname-utf8":
        return sdes_compound(b"peer\xff\xfe\xc0\xafname")
    if kind == "cname-esc":
        return sdes_compound(b"evil\x1b[2J\x1b]0;owned\x07\nline")
    raise SystemExit("unknown kind " + kind)


sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sent = 0
for i in range(count):
    sock.sendto(datagram(i), ("127.0.0.1", port))
    sent += 1
print(sent)
