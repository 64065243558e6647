// Fuzzes the repair objects with a script of what a hostile peer can make
// them see: datagrams sent (media and FEC of any shape), RTCP from the
// receiver (arbitrary bytes, or generic NACKs for numbers the input
// chooses), RTP and RTCP at the receiver, and time moving on; after every
// step both objects are polled into exactly sized heap blocks. Invariants:
// nothing is written past a buffer, every result is one the header names,
// and the resent bytes never exceed the share of the media bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "tev_repair.h"

namespace {

using tevrtp_fuzz::FuzzInput;

constexpr uint32_t kMedia = 0x1111;
constexpr uint32_t kShare = 50;

std::vector<uint8_t> Rtp(FuzzInput& in, uint8_t pt, uint16_t seq) {
  std::vector<uint8_t> p = in.bytes(in.range(0, 1300));
  p.insert(p.begin(), {0x80, pt, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0, 0, 0, 0x11,
                       0x11});
  return p;
}

// A documented-form generic NACK of the entries the input gives.
std::vector<uint8_t> Nack(FuzzInput& in) {
  const int entries = in.range(0, 300);
  std::vector<uint8_t> p = {0x81, 205, 0, 0, 0, 0, 0, 2, 0, 0, 0x11, 0x11};
  for (int i = 0; i < entries; ++i) {
    const uint32_t e = in.u32();
    p.insert(p.end(), {static_cast<uint8_t>(e >> 24), static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8),
                       static_cast<uint8_t>(e)});
  }
  const size_t words = p.size() / 4;
  p[2] = static_cast<uint8_t>(words >> 8);
  p[3] = static_cast<uint8_t>(words);
  return p;
}

// Polls into a block of exactly the capacity given, so that ASan sees any
// write past it.
template <class Poll>
void PollInto(FuzzInput& in, Poll poll) {
  for (int i = 0; i < 64; ++i) {
    const int capacity = in.range(1, 2048);
    std::vector<unsigned char> buf(static_cast<size_t>(capacity));
    int len = capacity;
    const int rc = poll(buf.data(), &len);
    FUZZ_REQUIRE(rc == -1 || rc == 0 || rc == 1);
    if (rc == 1) FUZZ_REQUIRE(len > 0 && len <= capacity);
    if (rc != 1) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  tev_repair_sender_config_t sc{};
  sc.size = sizeof(sc);
  sc.media_ssrc = kMedia;
  sc.rtx_ssrc = 0x2222;
  sc.nack = 1;
  sc.adaptive_fec = in.u8() & 1;
  sc.delay_ms = in.u8();
  sc.resend_share_percent = kShare;
  tev_repair_receiver_config_t rc{};
  rc.size = sizeof(rc);
  rc.nack = 1;
  rc.rtt_ms = in.u8();
  rc.report_interval_ms = in.u8() & 1 ? 100 : 0;
  ITevRepairSender* s = nullptr;
  ITevRepairReceiver* r = nullptr;
  FUZZ_REQUIRE(CreateTevRepairSender(&sc, &s) == 0 && CreateTevRepairReceiver(&rc, &r) == 0);
  int64_t now = 0;
  uint16_t seq = in.u16();
  while (!in.empty()) {
    now += in.u8() * 1000;
    std::vector<uint8_t> d;
    switch (in.u8() % 6) {
      case 0:
        d = Rtp(in, 98, seq++);
        FUZZ_REQUIRE(s->OnSentPacket(d.data(), static_cast<int>(d.size()), now) == 0);
        break;
      case 1:
        d = Rtp(in, static_cast<uint8_t>(110 + (in.u8() & 1)), in.u16());
        s->OnSentPacket(d.data(), static_cast<int>(d.size()), now);
        break;
      case 2:
        d = in.u8() & 1 ? Nack(in) : in.bytes(in.range(0, 600));
        s->OnReceivedRtcp(d.data(), static_cast<int>(d.size()), now, in.u8() ? 0 : in.u32());
        break;
      case 3: {
        d = in.u8() & 1 ? Rtp(in, static_cast<uint8_t>(in.range(96, 111)), in.u16()) : in.bytes(in.range(0, 600));
        std::vector<unsigned char> out(static_cast<size_t>(in.range(1, 1400)));
        int len = static_cast<int>(out.size());
        const int rc2 = r->OnReceivedPacket(d.data(), static_cast<int>(d.size()), now, out.data(), &len);
        FUZZ_REQUIRE(rc2 >= -1 && rc2 <= 1);
        if (rc2 == 1) FUZZ_REQUIRE(len > 0 && static_cast<size_t>(len) <= out.size());
        break;
      }
      case 4:
        d = in.bytes(in.range(0, 600));
        r->OnReceivedRtcp(d.data(), static_cast<int>(d.size()), now);
        break;
      default:
        PollInto(in, [&](unsigned char* b, int* l) { return r->BuildReport(now, b, l); });
        break;
    }
    PollInto(in, [&](unsigned char* b, int* l) { return s->PollRetransmission(now, b, l); });
    PollInto(in, [&](unsigned char* b, int* l) { return r->PollRtcp(now, b, l); });
    tev_repair_sender_counters_t k{};
    k.size = sizeof(k);
    FUZZ_REQUIRE(s->GetCounters(&k) == 0);
    FUZZ_REQUIRE(k.resent_bytes * 100 <= static_cast<int64_t>(kShare) * k.media_bytes);
    tev_fec_plan_t plan{};
    plan.size = sizeof(plan);
    if (s->GetFecPlan(&plan) == 0) FUZZ_REQUIRE(plan.m >= 0 && plan.k >= 0 && plan.k + plan.m <= 256);
  }
  DestroyTevRepairSender(s);
  DestroyTevRepairReceiver(r);
  return 0;
}
