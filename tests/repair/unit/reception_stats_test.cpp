// RFC 3550 reception statistics: A.3 expected, lost and fraction lost, and
// A.8 interarrival jitter.
#include <gtest/gtest.h>

#include "reception_stats.h"

namespace tevrtp {
namespace repair {
namespace {

TEST(ReceiverStats, ExpectedLostAndFractionAcrossAWrap) {
  ReceiverStats s;
  // 65530 ... 65535, 0 ... 9 with 65533, 2 and 3 missing: 16 expected.
  for (uint32_t i = 0; i < 16; ++i) {
    const uint16_t seq = static_cast<uint16_t>(65530 + i);
    if (seq == 65533 || seq == 2 || seq == 3) continue;
    s.OnPacket(seq, i * 3600, i * 3600);
  }
  EXPECT_EQ(s.expected(), 16u);
  EXPECT_EQ(s.lost(), 3);
  ReportFigures r = s.MakeReport();
  EXPECT_EQ(r.cumulative_lost, 3);
  EXPECT_EQ(r.fraction_lost, 3 * 256 / 16);
  EXPECT_EQ(r.extended_highest, 65536u + 9);
  EXPECT_EQ(r.jitter, 0u) << "constant transit time";
  // Next interval: 10 ... 19 all arrive, plus a duplicate of 15.
  for (uint16_t seq = 10; seq < 20; ++seq) s.OnPacket(seq, 0, 0);
  s.OnPacket(15, 0, 0);
  r = s.MakeReport();
  EXPECT_EQ(r.fraction_lost, 0) << "duplicates make the interval's loss negative, reported as 0";
  EXPECT_EQ(r.cumulative_lost, 2);
}

TEST(ReceiverStats, LongGapGivesTheIntervalsShare) {
  ReceiverStats s;
  s.OnPacket(100, 0, 0);
  s.MakeReport();
  s.OnPacket(200, 0, 0);  // 101 ... 200 expected, one received
  EXPECT_EQ(s.MakeReport().fraction_lost, 99 * 256 / 100);
  EXPECT_EQ(s.lost(), 99);
}

TEST(ReceiverStats, JitterFollowsTransitChanges) {
  ReceiverStats s;
  // Transit alternates 0 and 160 ticks: J approaches 160.
  for (uint16_t i = 0; i < 400; ++i) s.OnPacket(i, i * 3000u, i * 3000u + (i % 2 ? 160u : 0u));
  EXPECT_NEAR(static_cast<double>(s.MakeReport().jitter), 160.0, 2.0);
}

// Timestamps a peer sets at will: transit times half the clock apart, and
// either side of its wrap. The change is taken modulo 2^32 and its size is
// never negative.
TEST(ReceiverStats, JitterOfTimestampsFarApartStaysAMagnitude) {
  const struct {
    uint32_t ts1, ts2;
    double jitter;
  } cases[] = {
      {0u, 0x80000000u, 2147483648.0 / 16.0},   // half the range: the largest change
      {0x7FFFFFFFu, 0xFFFFFFFFu, 2147483648.0 / 16.0},
      {0xFFFFFF00u, 0x00000100u, 512.0 / 16.0},  // across the wrap, a small change
      {1075134812u, 2887388550u, 1812253738.0 / 16.0},
  };
  for (const auto& c : cases) {
    ReceiverStats s;
    s.OnPacket(1, c.ts1, 0);
    s.OnPacket(2, c.ts2, 0);
    EXPECT_EQ(s.MakeReport().jitter, static_cast<uint32_t>(c.jitter)) << c.ts1 << " " << c.ts2;
  }
}

}  // namespace
}  // namespace repair
}  // namespace tevrtp
