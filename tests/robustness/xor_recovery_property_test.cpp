// XOR FEC recovery over many seeded random groups, sender and receiver from
// the factory:
// - every single loss in a protected group is rebuilt byte for byte,
//   wherever the FEC packet falls in the arrival order;
// - two losses rebuild nothing, and the FEC packet waits: when one of the
//   two arrives, the other is rebuilt;
// both with and without CSRC lists and header extensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "recovery_checks.h"
#include "rtp_fec_packet.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

// One protected group: n consecutive single NAL unit packets (n <= 24) and
// an XOR FEC packet over the ones a random mask selects.
struct XorGroup {
  explicit XorGroup(int n) : media(static_cast<size_t>(n)) {}
  PacketArray<CTevRtpPacket> media;
  std::unique_ptr<CRTPFECPacket> fec = std::make_unique<CRTPFECPacket>();
  std::vector<int> protected_index;  // indexes the mask selects
};

// What a host may add to a packet after building it: 0 ... 3 CSRCs and,
// half of the time, a one-byte header extension element (ID 1 with 1 ... 4
// data bytes: its header byte says L = bytes - 1).
void AddHostHeaderFields(Rng& rng, CTevRtpPacket& packet) {
  for (int c = 0; c < RandomInt(rng, 0, 3); ++c) packet.set_contrib_source(c, static_cast<unsigned int>(rng()));
  unsigned char element[] = {static_cast<unsigned char>(0x10 | RandomInt(rng, 0, 3)), 0xAB, 0xCD, 0xEF, 0x99};
  if (RandomInt(rng, 0, 1) == 1) {
    EXPECT_TRUE(packet.add_onebyte_extension_element(1, element, (element[0] & 0x0F) + 2));
  }
}

// Half of the groups carry CSRC lists and header extensions, which the
// length recovery covers along with the payload; their own generator
// leaves the groups' sizes and masks as they are without them.
XorGroup MakeGroup(uint32_t seed) {
  Rng rng(seed);
  SessionHandle sender(nullptr, 0xA0000000u + seed);
  // A third of the groups straddle the 16-bit sequence number wrap.
  if (seed % 3 == 0) AdvanceMediaSequence(sender.get(), static_cast<uint16_t>(65536 - RandomInt(rng, 1, 20)));
  int n = RandomInt(rng, 1, 24);
  XorGroup g(n);
  MakeSinglePackets(sender.get(), rng, 90000 + seed * kFrameStep, 1, 1200, g.media, nullptr);
  if (seed % 2 == 0) {
    Rng extra(seed * 31u + 7u);
    for (int i = 0; i < n; ++i) AddHostHeaderFields(extra, g.media[i]);
  }
  unsigned int mask = 0;
  while (mask == 0) mask = static_cast<unsigned int>(rng()) & ((1u << n) - 1);
  for (int i = 0; i < n; ++i) {
    if (mask & (1u << i)) g.protected_index.push_back(i);
  }
  EXPECT_EQ(0, sender->CreateXorFecPackets(g.media.data(), n, mask, g.fec.get()));
  return g;
}

// Feeds every media packet not in `lost`, and the FEC packet at a random
// place among them.
void FeedSurvivors(Receiver& rx, XorGroup& g, const std::vector<int>& lost, Rng& rng) {
  std::vector<Bytes> arrivals;
  for (size_t i = 0; i < g.media.size(); ++i) {
    if (std::find(lost.begin(), lost.end(), static_cast<int>(i)) == lost.end()) {
      arrivals.push_back(WireOf(g.media[i]));
    }
  }
  std::shuffle(arrivals.begin(), arrivals.end(), rng);
  size_t fec_at = static_cast<size_t>(RandomInt(rng, 0, static_cast<int>(arrivals.size())));
  arrivals.insert(arrivals.begin() + static_cast<long>(fec_at), WireOf(*g.fec));
  for (const Bytes& d : arrivals) rx.Input(d);
}

constexpr uint32_t kGroups = 120;

TEST(XorRecoveryProperty, EverySingleLossIsRebuiltByteForByte) {
  for (uint32_t seed = 1; seed <= kGroups; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    XorGroup g = MakeGroup(seed);
    Rng rng(seed * 7919u + 1);
    for (int lost : g.protected_index) {
      SCOPED_TRACE(::testing::Message() << "lost index " << lost << " of " << g.media.size());
      Receiver rx;
      FeedSurvivors(rx, g, {lost}, rng);
      for (size_t i = 0; i < g.media.size(); ++i) ExpectDeliveredOnceAsSent(rx, g.media[i]);
      DropTraceLines();
    }
  }
}

// The second loss of a group, arriving late, must let the kept FEC packet
// rebuild the first.
void CheckTwoLosses(uint32_t seed) {
  XorGroup g = MakeGroup(seed);
  if (g.protected_index.size() < 2) return;  // the mask protects one packet
  Rng rng(seed * 104729u + 3);
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<int> pick = g.protected_index;
    std::shuffle(pick.begin(), pick.end(), rng);
    int first = pick[0], second = pick[1];
    SCOPED_TRACE(::testing::Message() << "lost " << first << " and " << second);
    Receiver rx;
    FeedSurvivors(rx, g, {first, second}, rng);
    EXPECT_TRUE(rx.WithSeq(g.media[first].get_sequence_number()).empty());
    EXPECT_TRUE(rx.WithSeq(g.media[second].get_sequence_number()).empty());
    for (size_t i = 0; i < g.media.size(); ++i) {
      if (static_cast<int>(i) != first && static_cast<int>(i) != second) {
        ExpectDeliveredOnceAsSent(rx, g.media[i]);
      }
    }
    rx.Input(WireOf(g.media[second]));
    ExpectDeliveredOnceAsSent(rx, g.media[second]);
    ExpectDeliveredOnceAsSent(rx, g.media[first]);
    DropTraceLines();
  }
}

TEST(XorRecoveryProperty, TwoLossesRebuildNothingUntilOneOfThemArrives) {
  for (uint32_t seed = 1; seed <= kGroups; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    CheckTwoLosses(seed);
  }
}

// Packets a host gave CSRCs and one-byte header extensions after building
// them: a lost one comes back with its whole header, list and extension
// included, and so do the ones that arrive.
TEST(XorRecoveryProperty, ExtendedHeadersAreRebuiltToo) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Rng rng(seed);
    SessionHandle sender(nullptr, 0xE0000000u + seed);
    const int n = RandomInt(rng, 2, 8);
    PacketArray<CTevRtpPacket> media(static_cast<size_t>(n));
    MakeSinglePackets(sender.get(), rng, 5000 * seed, 1, 900, media, nullptr);
    for (int i = 0; i < n; ++i) AddHostHeaderFields(rng, media[i]);
    CRTPFECPacket fec;
    ASSERT_EQ(0, sender->CreateXorFecPackets(media.data(), n, (1u << n) - 1, &fec));
    const int lost = RandomInt(rng, 0, n - 1);
    Receiver rx;
    for (int i = 0; i < n; ++i) {
      if (i != lost) rx.Input(WireOf(media[i]));
    }
    rx.Input(WireOf(fec));
    for (int i = 0; i < n; ++i) ExpectDeliveredOnceAsSent(rx, media[i]);
    DropTraceLines();
  }
}

}  // namespace
}  // namespace tevrtp_robust
