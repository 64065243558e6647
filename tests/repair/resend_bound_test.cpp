// A receiver cannot make the sender resend without bound. The sender sends
// 250 media packets of 1200 bytes a second for 4 s; a peer sends NACKs
// every 5 ms, each case a different abuse. Whatever they ask, the resent
// bytes stay within the share of the media bytes, and no packet leaves
// more than 3 times. The amplification (resent over media bytes) is
// printed for each case.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "repair_test_host.h"
#include "tev_rtcp_stack.h"

namespace repair_test {
namespace {

constexpr uint16_t kFirstSeq = 40000;
constexpr int kPackets = 1000;
constexpr int64_t kPacketGapUs = 4000;

struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};

// A generic NACK naming every number in seqs (one entry per 17).
Bytes Nack(ITevRTCPStack& stack, const std::vector<uint16_t>& seqs) {
  Bytes fci;
  for (size_t i = 0; i < seqs.size(); ++i) {
    const uint16_t pid = seqs[i];
    uint16_t blp = 0;
    while (i + 1 < seqs.size() && static_cast<uint16_t>(seqs[i + 1] - pid) >= 1 &&
           static_cast<uint16_t>(seqs[i + 1] - pid) <= 16) {
      blp = static_cast<uint16_t>(blp | 1u << (static_cast<uint16_t>(seqs[++i] - pid) - 1));
    }
    fci.insert(fci.end(), {static_cast<uint8_t>(pid >> 8), static_cast<uint8_t>(pid), static_cast<uint8_t>(blp >> 8),
                           static_cast<uint8_t>(blp)});
  }
  Bytes out(12 + fci.size());
  int len = static_cast<int>(out.size());
  EXPECT_EQ(stack.BuildRTPFBPacket(kReceiverSsrc, kMediaSsrc, 1, fci.data(), static_cast<int>(fci.size()), out.data(), &len), 0);
  out.resize(static_cast<size_t>(len));
  return out;
}

// What the hostile peer asks for at now, given the last number sent.
using Asker = std::function<std::vector<uint16_t>(int64_t now, uint16_t last_sent)>;

struct Abuse {
  std::string name;
  Asker ask;
  uint32_t delay_ms = 20;
  uint32_t latency_ms = 200;
  double max_amplification = 0.5;  // the share, unless the abuse asks for less
};

std::vector<uint16_t> Range(uint16_t from, int count) {
  std::vector<uint16_t> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(from + i));
  return out;
}

struct Outcome {
  tev_repair_sender_counters_t counters{};
  int most_resends_of_one = 0;
  int64_t nacks = 0;
};

Outcome RunAbuse(const Abuse& a) {
  std::unique_ptr<ITevRTCPStack, StackDeleter> stack;
  ITevRTCPStack* raw = nullptr;
  CreateTevRTCPStack(&raw);
  stack.reset(raw);
  tev_repair_sender_config_t c = SenderConfig();
  c.delay_ms = a.delay_ms;
  c.latency_ms = a.latency_ms;
  SenderPtr s = MakeSender(c);
  Outcome out;
  std::map<uint16_t, int> resends;
  int sent = 0;
  uint16_t last = kFirstSeq;
  for (int64_t now = 0; now <= kPackets * kPacketGapUs; now += 1000) {
    if (now % kPacketGapUs == 0 && sent < kPackets) {
      last = static_cast<uint16_t>(kFirstSeq + sent++);
      const Bytes p = MediaPacket(last, static_cast<uint32_t>(now * 9 / 100), 1188);
      s->OnSentPacket(p.data(), static_cast<int>(p.size()), now);
    }
    if (now % 5000 != 0) continue;
    const std::vector<uint16_t> seqs = a.ask(now, last);
    if (seqs.empty()) continue;
    const Bytes nack = Nack(*stack, seqs);
    s->OnReceivedRtcp(nack.data(), static_cast<int>(nack.size()), now, 0);
    out.nacks += 1;
    for (const Bytes& rtx : DrainResends(*s, now)) {
      const uint16_t osn = static_cast<uint16_t>(rtx[12] << 8 | rtx[13]);
      out.most_resends_of_one = std::max(out.most_resends_of_one, ++resends[osn]);
    }
  }
  out.counters = Counters(*s);
  return out;
}

TEST(ResendBound, HostileNacksDrawAtMostTheShareOfTheMediaBytes) {
  const Abuse abuses[] = {
      {"packets never sent", [](int64_t, uint16_t last) { return Range(static_cast<uint16_t>(last + 1000), 1088); }},
      {"all 65536 numbers", [](int64_t, uint16_t) { return Range(0, 65536); }},
      {"the same packet again and again", [](int64_t, uint16_t last) { return std::vector<uint16_t>(64, last); }},
      {"every packet the receiver has, each time",
       [](int64_t, uint16_t last) { return Range(static_cast<uint16_t>(last - 200), 201); }},
      {"every packet it has, delay 0", [](int64_t, uint16_t last) { return Range(static_cast<uint16_t>(last - 200), 201); },
       0},
      {"every packet it has, latency 1000 ms",
       [](int64_t, uint16_t last) { return Range(static_cast<uint16_t>(last - 1000), 1001); }, 20, 1000},
  };
  for (const Abuse& a : abuses) {
    const Outcome o = RunAbuse(a);
    const tev_repair_sender_counters_t& k = o.counters;
    const double amplification = static_cast<double>(k.resent_bytes) / static_cast<double>(k.media_bytes);
    std::printf("[ amplification ] %-42s %6lld NACKs, %6lld resent, %.3fx media bytes\n", a.name.c_str(),
                static_cast<long long>(o.nacks), static_cast<long long>(k.resent), amplification);
    EXPECT_EQ(k.media_packets, kPackets) << a.name;
    EXPECT_LE(amplification, a.max_amplification) << a.name;
    EXPECT_LE(o.most_resends_of_one, 3) << a.name;
  }
}

// The bound costs an honest receiver nothing: one loss in 20, each asked
// for once, is answered in full.
TEST(ResendBound, AnHonestReceiverIsAnsweredInFull) {
  const Abuse honest{"every 20th packet once", [](int64_t now, uint16_t last) {
                       if (now == 0 || now % 80000 != 0) return std::vector<uint16_t>();
                       return std::vector<uint16_t>{static_cast<uint16_t>(last - 1)};
                     }};
  const Outcome o = RunAbuse(honest);
  EXPECT_EQ(o.counters.resent, o.nacks);
  EXPECT_EQ(o.counters.refused_budget + o.counters.refused_repeat + o.counters.refused_unknown, 0);
}

// The share is the host's to lower: at 10 % the bound follows.
TEST(ResendBound, TheShareIsTheHostsToLower) {
  for (uint32_t share : {10u, 25u, 100u}) {
    std::unique_ptr<ITevRTCPStack, StackDeleter> stack;
    ITevRTCPStack* raw = nullptr;
    CreateTevRTCPStack(&raw);
    stack.reset(raw);
    tev_repair_sender_config_t c = SenderConfig();
    c.resend_share_percent = share;
    SenderPtr s = MakeSender(c);
    for (int i = 0; i < 400; ++i) {
      const int64_t now = i * 4000;
      const Bytes p = MediaPacket(static_cast<uint16_t>(i), 0, 1188);
      s->OnSentPacket(p.data(), static_cast<int>(p.size()), now);
      const Bytes nack = Nack(*stack, Range(static_cast<uint16_t>(i > 40 ? i - 40 : 0), 40));
      s->OnReceivedRtcp(nack.data(), static_cast<int>(nack.size()), now, 0);
      DrainResends(*s, now);
    }
    const tev_repair_sender_counters_t k = Counters(*s);
    EXPECT_LE(k.resent_bytes * 100, static_cast<int64_t>(share) * k.media_bytes) << share;
    // The budget is spent, not left idle: within two packets of the bound.
    EXPECT_GE(k.resent_bytes * 100 + 2 * 1202 * 100, static_cast<int64_t>(share) * k.media_bytes) << share;
  }
}

}  // namespace
}  // namespace repair_test

namespace repair_test {
namespace {

// One packet asked for again and again: a second copy only once a round
// trip (twice the 20 ms delay) has passed, and 3 copies in all.
TEST(ResendBound, RepeatsWaitARoundTripAndStopAtThree) {
  ITevRTCPStack* raw = nullptr;
  CreateTevRTCPStack(&raw);
  std::unique_ptr<ITevRTCPStack, StackDeleter> stack(raw);
  SenderPtr s = MakeSender(SenderConfig());
  for (uint16_t seq = 1; seq <= 20; ++seq) {
    const Bytes p = MediaPacket(seq, 0, 1188);
    s->OnSentPacket(p.data(), static_cast<int>(p.size()), 0);
  }
  const Bytes nack = Nack(*stack, {5});
  struct Ask {
    int64_t at_us;
    size_t copies;
  };
  const Ask asks[] = {{1000, 1}, {20000, 0}, {40999, 0}, {41000, 1}, {60000, 0}, {81000, 1}, {200000, 0}};
  for (const Ask& a : asks) {
    ASSERT_EQ(s->OnReceivedRtcp(nack.data(), static_cast<int>(nack.size()), a.at_us, 0), 0);
    EXPECT_EQ(DrainResends(*s, a.at_us).size(), a.copies) << "asked at " << a.at_us << " us";
  }
  const tev_repair_sender_counters_t k = Counters(*s);
  EXPECT_EQ(k.resent, 3);
  EXPECT_EQ(k.refused_repeat, 4);
}

}  // namespace
}  // namespace repair_test
