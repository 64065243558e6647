#include "random_streams.h"

#include <algorithm>
#include <memory>

#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace differential_test {
namespace {

constexpr unsigned int kSenderSsrc = 0x51DE5EED;
constexpr int kFixedHeader = 12;

int Draw(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool Chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

Bytes RandomBytes(std::mt19937& rng, int n) {
  Bytes b(static_cast<std::size_t>(n));
  for (auto& v : b) v = static_cast<std::uint8_t>(Draw(rng, 0, 255));
  return b;
}

// A NAL header byte: mostly a slice type, now and then one the receiver
// cannot deliver.
std::uint8_t NalHeader(std::mt19937& rng) {
  static constexpr std::uint8_t kOdd[] = {0, 25, 26, 27, 29, 30, 31};
  const std::uint8_t nri = static_cast<std::uint8_t>(Draw(rng, 0, 3) << 5);
  if (Chance(rng, 0.05)) return nri | kOdd[Draw(rng, 0, 6)];
  return nri | static_cast<std::uint8_t>(Draw(rng, 1, 23));
}

struct Step {
  int kind;  // 0 single, 1 STAP-A, 2 FU-A
  std::uint32_t ts;
  std::vector<Bytes> nals;
  int count;
};

std::vector<Step> PlanUnits(std::mt19937& rng, int units) {
  std::vector<Step> steps;
  std::uint32_t ts = 90000;
  for (int u = 0; u < units; ++u) {
    if (Chance(rng, 0.4)) ts += 3000;
    Step s{Draw(rng, 0, 99) < 40 ? 0 : (Draw(rng, 0, 99) < 25 ? 1 : 2), ts, {}, 1};
    if (s.kind == 0) {
      Bytes nal = RandomBytes(rng, Draw(rng, 1, 60));
      nal[0] = NalHeader(rng);
      s.nals.push_back(nal);
    } else if (s.kind == 1) {
      for (int i = Draw(rng, 1, 4); i > 0; --i) {
        Bytes nal = RandomBytes(rng, Draw(rng, 1, 20));
        nal[0] = NalHeader(rng);
        s.nals.push_back(nal);
      }
    } else {
      s.count = Draw(rng, 2, 10);
      Bytes nal = RandomBytes(rng, s.count * Draw(rng, 3, 30));
      nal[0] = NalHeader(rng);
      s.nals.push_back(nal);
    }
    steps.push_back(s);
  }
  return steps;
}

int Packetize(ITevRTPSession& sender, Step& s, CTevRtpPacket* out) {
  if (s.kind == 0) return sender.CreateSinglePacket(s.ts, static_cast<int>(s.nals[0].size()), s.nals[0].data(), out);
  if (s.kind == 2) {
    return sender.CreateFuaPackets(s.ts, static_cast<int>(s.nals[0].size()), s.nals[0].data(), s.count, out);
  }
  std::vector<int> lens;
  std::vector<unsigned char*> bufs;
  for (Bytes& nal : s.nals) {
    lens.push_back(static_cast<int>(nal.size()));
    bufs.push_back(nal.data());
  }
  return sender.CreateStapaPacket(s.ts, static_cast<int>(lens.size()), lens.data(), bufs.data(), out);
}

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

// The FEC packets of one group of media packets: XOR over a random subset,
// or m RS packets, or none.
std::vector<Bytes> GroupFec(std::mt19937& rng, ITevRTPSession& sender, CTevRtpPacket* media, int g,
                            std::uint16_t& fecSeq) {
  std::vector<Bytes> out;
  const int choice = Draw(rng, 0, 9);
  if (choice < 5) {
    unsigned int mask = static_cast<unsigned int>(Draw(rng, 1, (1 << g) - 1));
    CRTPFECPacket fec;
    if (sender.CreateXorFecPackets(media, g, mask, &fec) != 0) return out;
    fec.set_sequence_number(fecSeq++);
    out.push_back(Wire(fec));
  } else if (choice < 9) {
    const int m = Draw(rng, 1, 4);
    std::unique_ptr<CRTPRSPacket[]> fec(new CRTPRSPacket[static_cast<std::size_t>(m)]);
    if (sender.CreateRsFecPackets(media, g, fec.get(), m) != 0) return out;
    for (int j = 0; j < m; ++j) {
      fec[j].set_sequence_number(fecSeq++);
      out.push_back(Wire(fec[j]));
    }
  }
  return out;
}

// Cuts an FEC datagram short or changes a byte of its headers.
void Damage(std::mt19937& rng, Bytes& d) {
  if (Chance(rng, 0.5)) {
    d.resize(static_cast<std::size_t>(Draw(rng, kFixedHeader, static_cast<int>(d.size()))));
  } else if (d.size() > 24) {
    d[static_cast<std::size_t>(Draw(rng, kFixedHeader, 23))] ^= static_cast<std::uint8_t>(Draw(rng, 1, 255));
  }
}

bool IsFec(const Bytes& d) { return d.size() > 1 && ((d[1] & 0x7F) == 110 || (d[1] & 0x7F) == 111); }

std::vector<Bytes> WireOrder(std::mt19937& rng, std::vector<Step>& steps) {
  ITevRTPSession* raw = nullptr;
  CreateTevRTPSession(&raw, nullptr, kSenderSsrc, 2);
  int total = 0;
  for (const Step& s : steps) total += s.kind == 2 ? s.count : 1;
  std::unique_ptr<CTevRtpPacket[]> media(new CTevRtpPacket[static_cast<std::size_t>(total)]);
  int at = 0;
  for (Step& s : steps) {
    Packetize(*raw, s, media.get() + at);
    at += s.kind == 2 ? s.count : 1;
  }
  // Numbers that cross from 65535 to 0 within the stream.
  const std::uint16_t first = static_cast<std::uint16_t>(65536 - Draw(rng, 1, total));
  for (int i = 0; i < total; ++i) media[i].set_sequence_number(static_cast<std::uint16_t>(first + i));
  std::uint16_t fecSeq = static_cast<std::uint16_t>(65536 - Draw(rng, 1, 40));
  std::vector<Bytes> wire;
  for (int i = 0; i < total;) {
    const int g = std::min(Draw(rng, 1, 12), total - i);
    std::vector<Bytes> fec = GroupFec(rng, *raw, media.get() + i, g, fecSeq);
    // Now and then a second XOR packet over a window that reaches back into
    // earlier groups, so that one rebuilt packet lets another FEC packet
    // rebuild the next within the same re-scan.
    if (i + g >= 12 && Chance(rng, 0.3)) {
      const int span = Draw(rng, 8, 12);
      CRTPFECPacket extra;
      const unsigned int mask = static_cast<unsigned int>(Draw(rng, 1, (1 << span) - 1));
      if (raw->CreateXorFecPackets(media.get() + i + g - span, span, mask, &extra) == 0) {
        extra.set_sequence_number(fecSeq++);
        fec.push_back(Wire(extra));
      }
    }
    const bool fecFirst = Chance(rng, 0.2);
    if (fecFirst) wire.insert(wire.end(), fec.begin(), fec.end());
    for (int j = 0; j < g; ++j) wire.push_back(Wire(media[i + j]));
    if (!fecFirst) wire.insert(wire.end(), fec.begin(), fec.end());
    i += g;
  }
  DestroyTevRTPSession(raw);
  return wire;
}

std::uint32_t TimestampOf(const Bytes& d) {
  return d.size() < 8 ? 0 : (std::uint32_t{d[4]} << 24) | (std::uint32_t{d[5]} << 16) | (d[6] << 8) | d[7];
}

// Some streams start just before the host's clock wraps.
unsigned int StartTime(std::uint32_t seed) { return seed % 3 == 0 ? 0xFFFFF000u - seed : 1000u + seed; }

// Mostly small steps; now and then a jump past a frame's lifetime, or a
// step back, as a host's clock may take.
unsigned int NextTime(std::mt19937& rng, unsigned int time, int step) {
  time += static_cast<unsigned int>(Draw(rng, 0, step));
  if (Chance(rng, 0.01)) time += static_cast<unsigned int>(Draw(rng, 4990, 6000));
  if (Chance(rng, 0.004)) time -= static_cast<unsigned int>(Draw(rng, 1, 7000));
  return time;
}

}  // namespace

std::vector<Arrival> ProtectedStream(std::uint32_t seed, int units) {
  std::mt19937 rng(seed);
  std::vector<Step> steps = PlanUnits(rng, units);
  std::vector<Bytes> wire = WireOrder(rng, steps);
  for (std::size_t i = 1; i < wire.size(); ++i) {
    if (Chance(rng, 0.15)) std::swap(wire[i - 1], wire[i]);
  }
  std::vector<Arrival> out;
  unsigned int time = StartTime(seed);
  for (Bytes& d : wire) {
    time = NextTime(rng, time, 20);
    if (Chance(rng, 0.12)) continue;
    if (IsFec(d) && Chance(rng, 0.03)) Damage(rng, d);
    Arrival a{d, time, Chance(rng, 0.04), TimestampOf(d) - (Chance(rng, 0.5) ? 3000u : 0u)};
    out.push_back(a);
    if (Chance(rng, 0.04)) out.push_back(Arrival{d, time, false, 0});
  }
  return out;
}

std::vector<Arrival> BoundaryStream(std::uint32_t seed, int packets, std::uint16_t base, int window) {
  std::mt19937 rng(seed);
  std::vector<Arrival> out;
  unsigned int time = StartTime(seed);
  for (int i = 0; i < packets; ++i) {
    const std::uint16_t seq = static_cast<std::uint16_t>(base + Draw(rng, 0, window - 1));
    const std::uint32_t ts = 3000u * static_cast<std::uint32_t>(Draw(rng, 1, 3));
    Bytes payload;
    switch (Draw(rng, 0, 7)) {
      case 0: payload = {NalHeader(rng), 0x11}; break;
      case 1: payload = {0x18, 0x00, 0x01, 0x41}; break;
      case 2: case 3: case 4:
        payload = {0x7C, static_cast<std::uint8_t>((Draw(rng, 0, 3) << 6) | 5), 0x22, 0x33};
        break;
      case 5: payload = {0x7C}; break;  // an FU-A packet too short for its FU header
      case 6: break;                     // no payload at all
      default: payload = {static_cast<std::uint8_t>(0x60 | 30), 0x01}; break;
    }
    Bytes d = {0x80, 98, static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq),
               static_cast<std::uint8_t>(ts >> 24), static_cast<std::uint8_t>(ts >> 16),
               static_cast<std::uint8_t>(ts >> 8), static_cast<std::uint8_t>(ts), 0, 0, 0, 7};
    d.insert(d.end(), payload.begin(), payload.end());
    time = NextTime(rng, time, 60);
    out.push_back(Arrival{d, time, Chance(rng, 0.05), ts});
  }
  return out;
}

}  // namespace differential_test
