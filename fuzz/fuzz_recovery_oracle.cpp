// A property fuzzer of the whole path: a sending session builds frames whose
// shape the input chooses (single, FU-A and STAP-A units of any size, XOR
// groups or an RS block), the input chooses which datagrams are lost and how
// the rest are ordered, and a receiving session takes them in. Two things
// must hold whatever the input:
// - every unit the sink gets as complete is byte-identical to a sent one;
// - when the frame's losses are within what its parity repairs, every unit
//   of the frame reaches the sink complete.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "fuzz_input.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace {

using tevrtp_fuzz::FuzzInput;
using Bytes = std::vector<uint8_t>;

constexpr int kMaxPackets = 96;
constexpr int kFragment = 1100;

struct Unit {
  uint16_t first_seq = 0;
  std::vector<Bytes> nals;
};

class RecordingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* p) override {
    if (p->get_packet_type() != packet_type_complete) return 0;
    const unsigned char* payload = p->get_payload_ptr();
    complete[p->get_sequence_number()].emplace_back(payload, payload + p->get_payload_size());
    return 0;
  }
  std::map<uint16_t, std::vector<Bytes>> complete;
};

Bytes WithStartCode(const Bytes& nal) {
  Bytes out(nal.size() + 4, 0);
  out[3] = 1;
  std::copy(nal.begin(), nal.end(), out.begin() + 4);
  return out;
}

Bytes Wire(const CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

// The sessions draw their first sequence numbers from the C runtime's rand,
// seeded from the clock once per process. Once that has happened, seeding
// rand from the input makes every run of an input alike, and lets the input
// choose where the sequence numbers start (next to the wrap, say).
void SeedSequenceNumbers(unsigned int seed) {
  static const bool seeded_once = [] {
    ITevRTPSession* s = nullptr;
    CreateTevRTPSession(&s, nullptr, 1, 2);
    DestroyTevRTPSession(s);
    return true;
  }();
  (void)seeded_once;
  std::srand(seed);
}

struct Oracle {
  explicit Oracle(FuzzInput& input) : in(input), rng(input.u32()) {
    SeedSequenceNumbers(rng());
    CreateTevRTPSession(&tx, nullptr, 0x0DDBA11, 2);
    CreateTevRTPSession(&rx, &sink, 0x0DDBA11, 2);
  }
  ~Oracle() {
    DestroyTevRTPSession(rx);
    DestroyTevRTPSession(tx);
  }

  Bytes Nal(int len) {
    Bytes nal(static_cast<size_t>(len));
    for (uint8_t& b : nal) b = static_cast<uint8_t>(rng());
    nal[0] = static_cast<uint8_t>(0x60 | (1 + in.u8() % 23));
    return nal;
  }

  // One unit of the input's kind appended at packets[used].
  void AddUnit(std::vector<Unit>& units) {
    Unit u;
    CTevRtpPacket* at = &packets[static_cast<size_t>(used)];
    switch (in.u8() % 3) {
      case 0: {
        u.nals.push_back(Nal(in.range(1, 1200)));
        tx->CreateSinglePacket(ts, static_cast<int>(u.nals[0].size()), u.nals[0].data(), at);
        ++used;
        break;
      }
      case 1: {
        u.nals.push_back(Nal(in.range(2, 9000)));
        int len = static_cast<int>(u.nals[0].size());
        int count = std::max(2, (len + kFragment - 1) / kFragment);
        if (used + count > kMaxPackets) return;
        tx->CreateFuaPackets(ts, len, u.nals[0].data(), count, at);
        used += count;
        break;
      }
      default: {
        int n = in.range(2, 4);
        std::vector<int> lens;
        std::vector<unsigned char*> bufs;
        for (int i = 0; i < n; ++i) u.nals.push_back(Nal(in.range(1, 200)));
        for (Bytes& b : u.nals) {
          lens.push_back(static_cast<int>(b.size()));
          bufs.push_back(b.data());
        }
        tx->CreateStapaPacket(ts, n, lens.data(), bufs.data(), at);
        ++used;
        break;
      }
    }
    u.first_seq = at->get_sequence_number();
    units.push_back(std::move(u));
  }

  bool Lost() { return (in.u8() & 7) == 0; }

  // XOR groups of the input's size; repairable when every group lost at
  // most one media packet and, if it lost one, kept its FEC packet.
  bool ProtectXor(std::vector<Bytes>& fec, std::vector<bool>& media_lost) {
    int group = in.range(1, 24);
    bool repairable = true;
    for (int start = 0; start < used; start += group) {
      int k = std::min(group, used - start);
      CRTPFECPacket f;
      FUZZ_REQUIRE(tx->CreateXorFecPackets(&packets[static_cast<size_t>(start)], k, (1u << k) - 1, &f) == 0);
      bool fec_lost = Lost();
      if (!fec_lost) fec.push_back(Wire(f));
      int lost = static_cast<int>(std::count(media_lost.begin() + start, media_lost.begin() + start + k, true));
      repairable = repairable && (lost == 0 || (lost == 1 && !fec_lost));
    }
    return repairable;
  }

  // One RS block over the frame; repairable with at most m losses in all.
  bool ProtectRs(std::vector<Bytes>& fec, std::vector<bool>& media_lost) {
    int m = in.range(1, 12);
    std::vector<CRTPRSPacket> parity(static_cast<size_t>(m));
    FUZZ_REQUIRE(tx->CreateRsFecPackets(packets.data(), used, parity.data(), m) == 0);
    int lost = static_cast<int>(std::count(media_lost.begin(), media_lost.end(), true));
    for (CRTPRSPacket& p : parity) {
      if (Lost()) {
        ++lost;
      } else {
        fec.push_back(Wire(p));
      }
    }
    return lost <= m;
  }

  void Frame() {
    used = 0;
    std::vector<Unit> units;
    int n = in.range(1, 5);
    for (int i = 0; i < n && used < kMaxPackets - 1; ++i) AddUnit(units);
    std::vector<bool> media_lost(static_cast<size_t>(used));
    std::vector<Bytes> arrivals;
    for (int i = 0; i < used; ++i) {
      media_lost[static_cast<size_t>(i)] = Lost();
      if (!media_lost[static_cast<size_t>(i)]) arrivals.push_back(Wire(packets[static_cast<size_t>(i)]));
    }
    bool repairable = !std::count(media_lost.begin(), media_lost.end(), true);
    uint8_t scheme = in.u8() % 3;
    if (scheme == 1) repairable = ProtectXor(arrivals, media_lost);
    if (scheme == 2) repairable = ProtectRs(arrivals, media_lost);
    std::shuffle(arrivals.begin(), arrivals.end(), rng);
    for (Bytes& d : arrivals) rx->InputReceivedData(d.data(), static_cast<int>(d.size()), now);
    for (Unit& u : units) {
      AddAllowed(u);
      if (repairable) FUZZ_REQUIRE(DeliveredWhole(u));
    }
    ts += 3000;
    now += 33;
  }

  void AddAllowed(const Unit& u) {
    Bytes whole;
    for (const Bytes& nal : u.nals) {
      Bytes one = WithStartCode(nal);
      allowed[u.first_seq].push_back(one);
      whole.insert(whole.end(), one.begin(), one.end());
    }
    allowed[u.first_seq].push_back(whole);
  }

  bool Got(uint16_t seq, const Bytes& payload) {
    const std::vector<Bytes>& got = sink.complete[seq];
    return std::find(got.begin(), got.end(), payload) != got.end();
  }

  bool DeliveredWhole(const Unit& u) {
    Bytes whole;
    bool each = true;
    for (const Bytes& nal : u.nals) {
      Bytes one = WithStartCode(nal);
      each = each && Got(u.first_seq, one);
      whole.insert(whole.end(), one.begin(), one.end());
    }
    return each || Got(u.first_seq, whole);
  }

  // Every complete delivery must be one of the sent units.
  void CheckDeliveries() {
    for (auto& entry : sink.complete) {
      const std::vector<Bytes>& ok = allowed[entry.first];
      for (const Bytes& payload : entry.second) {
        FUZZ_REQUIRE(std::find(ok.begin(), ok.end(), payload) != ok.end());
      }
    }
  }

  FuzzInput& in;
  std::mt19937 rng;
  RecordingSink sink;
  ITevRTPSession* tx = nullptr;
  ITevRTPSession* rx = nullptr;
  std::vector<CTevRtpPacket> packets = std::vector<CTevRtpPacket>(kMaxPackets);
  std::map<uint16_t, std::vector<Bytes>> allowed;
  int used = 0;
  uint32_t ts = 90000;
  uint32_t now = 1000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Oracle o(in);
  int frames = in.range(1, 4);
  for (int f = 0; f < frames; ++f) o.Frame();
  o.CheckDeliveries();
  return 0;
}
