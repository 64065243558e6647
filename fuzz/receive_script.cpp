#include "receive_script.h"

#include "fuzz_input.h"

namespace tevrtp_fuzz {
namespace {

constexpr uint8_t kMediaPt = 98;
constexpr uint8_t kXorPt = 110;
constexpr uint8_t kRsPt = 111;
constexpr uint32_t kSsrc = 0x5EC0DE01;
constexpr uint32_t kFrameStep = 3000;  // 90 kHz clock at 30 frames per second
constexpr int kMaxDatagram = 1600;

struct Player {
  Player(const uint8_t* data, size_t size, const ScriptActions& a) : in(data, size), actions(a) {}
  FuzzInput in;
  const ScriptActions& actions;
  uint16_t media_seq = 0;  // after the latest media record
  uint16_t fec_seq = 0x8000;
  uint32_t ts = 0;
  uint32_t now = 0;
  int datagrams = 0;
  // The datagram being built and the one delivered last: both keep their
  // room from record to record, so that building and repeating a datagram
  // costs no allocation once the largest has been seen.
  Bytes scratch;
  Bytes last;
};

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v >> 16));
  Put16(b, at + 2, static_cast<uint16_t>(v));
}

// RFC 3550 fixed header followed by `extra` zero bytes for the caller to
// fill, written over the player's scratch datagram.
Bytes& FixedHeader(Player& p, uint8_t pt, uint16_t seq, uint32_t ts, size_t extra) {
  Bytes& b = p.scratch;
  b.assign(12 + extra, 0);
  b[0] = 0x80;
  b[1] = pt;
  Put16(b, 2, seq);
  Put32(b, 4, ts);
  Put32(b, 8, kSsrc);
  return b;
}

void AppendPayload(Player& p, Bytes& datagram) { p.in.append(p.in.u16() % kMaxDatagram, &datagram); }

// The datagram becomes the one a repeat record copies.
void Deliver(Player& p, const Bytes& datagram) {
  if (p.datagrams >= kMaxScriptDatagrams) return;
  ++p.datagrams;
  if (&datagram != &p.last) p.last = datagram;
  p.actions.datagram(p.last, p.now);
}

// A flood in a few bytes: copies of the previous datagram under moving
// numbers and times.
void Repeat(Player& p) {
  const int count = p.in.u16() % 4096 + 1;
  const int8_t seq_step = static_cast<int8_t>(p.in.u8());
  const uint8_t ms_step = p.in.u8();
  Bytes& d = p.last;
  for (int i = 0; i < count && p.datagrams < kMaxScriptDatagrams; ++i) {
    if (d.size() >= 4) Put16(d, 2, static_cast<uint16_t>(((d[2] << 8) | d[3]) + seq_step));
    p.now += ms_step;
    Deliver(p, d);
  }
}

void Media(Player& p) {
  uint16_t seq = static_cast<uint16_t>(p.media_seq + static_cast<int8_t>(p.in.u8()));
  p.ts += kFrameStep * p.in.u8();
  uint8_t flags = p.in.u8();
  Bytes& d = FixedHeader(p, kMediaPt, seq, p.ts, 0);
  if (flags & 0x40) d[0] = static_cast<uint8_t>(0x80 | (flags & 0x3F));
  if (flags & 0x80) d[1] |= 0x80;
  AppendPayload(p, d);
  p.media_seq = static_cast<uint16_t>(seq + 1);
  Deliver(p, d);
}

// RFC 2733 FEC header behind the fixed header; the recovery bits of P, X,
// CC and M travel in the FEC packet's own byte 0 and marker.
void XorFec(Player& p) {
  uint16_t seq = static_cast<uint16_t>(p.fec_seq + static_cast<int8_t>(p.in.u8()));
  uint16_t base = static_cast<uint16_t>(p.media_seq + static_cast<int8_t>(p.in.u8()));
  uint32_t mask = static_cast<uint32_t>(p.in.u8()) << 16;
  mask |= p.in.u16();
  uint8_t recovery_bits = p.in.u8();
  Bytes& d = FixedHeader(p, kXorPt, seq, p.ts, 12);
  d[0] = static_cast<uint8_t>(0x80 | (recovery_bits & 0x3F));
  if (recovery_bits & 0x80) d[1] |= 0x80;
  Put16(d, 12, base);
  d[16] = static_cast<uint8_t>(p.in.u8() ^ kMediaPt);  // zero gives PT recovery 98
  Put16(d, 14, p.in.u16());
  d[17] = static_cast<uint8_t>(mask >> 16);
  Put16(d, 18, static_cast<uint16_t>(mask));
  Put32(d, 20, p.ts ^ p.in.u32());
  AppendPayload(p, d);
  p.fec_seq = static_cast<uint16_t>(seq + 1);
  Deliver(p, d);
}

// The library's RS header: SN base, length recovery, index, count, k, reserved.
void RsFec(Player& p) {
  uint16_t seq = static_cast<uint16_t>(p.fec_seq + static_cast<int8_t>(p.in.u8()));
  uint16_t base = static_cast<uint16_t>(p.media_seq + static_cast<int8_t>(p.in.u8()));
  Bytes& d = FixedHeader(p, kRsPt, seq, p.ts, 8);
  Put16(d, 12, base);
  d[16] = p.in.u8();
  d[17] = p.in.u8();
  d[18] = p.in.u8();
  Put16(d, 14, p.in.u16());
  AppendPayload(p, d);
  p.fec_seq = static_cast<uint16_t>(seq + 1);
  Deliver(p, d);
}

// A raw media datagram moves the running counters too, so that structured
// records and handovers that follow it refer to its frame.
void Raw(Player& p) {
  Bytes& d = p.scratch;
  d.clear();
  p.in.append(p.in.u16() % kMaxDatagram, &d);
  if (d.size() >= 12 && (d[1] & 0x7F) == kMediaPt) {
    p.media_seq = static_cast<uint16_t>(((d[2] << 8) | d[3]) + 1);
    p.ts = (static_cast<uint32_t>(d[4]) << 24) | (d[5] << 16) | (d[6] << 8) | d[7];
  }
  Deliver(p, d);
}

void RunRecord(Player& p) {
  uint8_t op = p.in.u8();
  // Op 0x2D is 5 * 8 = 40 ms and kind 5, a handover. For kind 6 the wait has no effect, as the
  // clock is then overwritten.
  p.now += 8u * (op >> 3);
  switch (op & 7) {
    case 0:
    case 1: Media(p); break;
    case 2: XorFec(p); break;
    case 3: RsFec(p); break;
    case 4: Raw(p); break;
    case 5: p.actions.handover(p.ts - kFrameStep * p.in.u8()); break;
    case 6: p.now = p.in.u32(); break;
    default: Repeat(p); break;
  }
}

}  // namespace

void PlayScript(const uint8_t* data, size_t size, const ScriptActions& actions, int max_records) {
  Player p(data, size, actions);
  p.media_seq = p.in.u16();
  p.ts = p.in.u32();
  for (int i = 0; i < max_records && !p.in.empty() && p.datagrams < kMaxScriptDatagrams; ++i) RunRecord(p);
}

ScriptWriter::ScriptWriter(uint16_t first_seq, uint32_t first_ts) {
  U16(first_seq);
  U16(static_cast<uint16_t>(first_ts >> 16));
  U16(static_cast<uint16_t>(first_ts));
}

void ScriptWriter::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  bytes_.push_back(static_cast<uint8_t>(v));
}

void ScriptWriter::Op(uint8_t kind, uint32_t wait_ms) {
  if (wait_ms > 248) {
    // Five bits hold at most 31 * 8 = 248 ms. A longer wait becomes a clock record with the
    // absolute time, which is right only while now_ matches the player's clock.
    now_ += wait_ms;
    bytes_.push_back(6);
    U16(static_cast<uint16_t>(now_ >> 16));
    U16(static_cast<uint16_t>(now_));
    wait_ms = 0;
  }
  // Only the rounded wait is counted, as the player will see it: 20 ms adds 16 and sets the wait
  // bits to 2.
  now_ += wait_ms - wait_ms % 8;
  bytes_.push_back(static_cast<uint8_t>(kind | ((wait_ms / 8) << 3)));
}

// The player takes the length modulo 1600, so a datagram must be shorter than that or its bytes
// would be read as records.
void ScriptWriter::Raw(const Bytes& datagram, uint32_t wait_ms) {
  Op(4, wait_ms);
  U16(static_cast<uint16_t>(datagram.size()));
  bytes_.insert(bytes_.end(), datagram.begin(), datagram.end());
}

void ScriptWriter::Handover(uint8_t frames_back, uint32_t wait_ms) {
  Op(5, wait_ms);
  bytes_.push_back(frames_back);
}

// count must be 1 to 4096, since the player reduces the stored count - 1 modulo 4096.
void ScriptWriter::Repeat(uint32_t wait_ms, uint16_t count, int8_t seq_step, uint8_t ms_step) {
  Op(7, wait_ms);
  U16(static_cast<uint16_t>(count - 1));
  bytes_.push_back(static_cast<uint8_t>(seq_step));
  bytes_.push_back(ms_step);
  now_ += static_cast<uint32_t>(count) * ms_step;
}

}  // namespace tevrtp_fuzz
