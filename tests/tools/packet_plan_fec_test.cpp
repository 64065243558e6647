// Packetization policy and FEC settings: pure arithmetic, no session.
#include <gtest/gtest.h>

#include <numeric>

#include "fec_scheme.h"
#include "packet_plan.h"
#include "residual_bound.h"

namespace hostkit {
namespace {

const VideoCodec kCodecs[] = {VideoCodec::kH264, VideoCodec::kH265};

TEST(FuACount, IsTheFewestPacketsThatFit) {
  for (VideoCodec codec : kCodecs) {
    for (size_t mtu : {64u, 100u, 1200u, 1400u}) {
      for (size_t size = mtu + 1; size < 6 * mtu; size += 7) {
        const int n = FuACount(size, mtu, codec);
        ASSERT_GE(n, 2) << size;
        EXPECT_LE(FuAMaxPayload(size, n, codec), mtu) << "size " << size << " mtu " << mtu;
        if (n > 2) {
          EXPECT_GT(FuAMaxPayload(size, n - 1, codec), mtu) << "one packet fewer would fit: " << size;
        }
      }
    }
  }
}

TEST(FuACount, H265EdgesAroundTheMtu) {
  // Three FU bytes: 1201 bytes in two fragments of 601 give payloads
  // 3 + 599 and 3 + 601; 2394 = 2 * 1197 fills two payloads of 1200, one
  // byte more needs a third, and the H.264 edge (2396) is past it.
  EXPECT_EQ(FuACount(1201, 1200, VideoCodec::kH265), 2);
  EXPECT_EQ(FuAMaxPayload(1201, 2, VideoCodec::kH265), 604u);
  EXPECT_EQ(FuACount(2394, 1200, VideoCodec::kH265), 2);
  EXPECT_EQ(FuACount(2395, 1200, VideoCodec::kH265), 3);
  EXPECT_EQ(FuACount(2396, 1200, VideoCodec::kH265), 3);
  EXPECT_EQ(FuACount(10, 3, VideoCodec::kH265), 0);  // no room for any fragment byte
}

TEST(FuACount, EdgesAroundTheMtu) {
  // 1201 bytes in two fragments of 601: payloads 2 + 600 and 2 + 601.
  EXPECT_EQ(FuACount(1201, 1200), 2);
  EXPECT_EQ(FuAMaxPayload(1201, 2), 603u);
  // 2396 = 2 * 1198: exactly fills two payloads of 1200.
  EXPECT_EQ(FuACount(2396, 1200), 2);
  EXPECT_EQ(FuACount(2397, 1200), 3);
  EXPECT_EQ(FuACount(10, 2), 0);  // no room for any fragment byte
}

TEST(PlanAccessUnit, SinglesAggregatesAndFragments) {
  // AUD, SPS, PPS fit one STAP-A; the 3000-byte slice needs FU-A; a
  // 1200-byte slice fits alone; two small slices aggregate.
  const std::vector<size_t> sizes = {2, 25, 4, 3000, 1200, 300, 400};
  const std::vector<PlannedPacket> plan = PlanAccessUnit(sizes, 1200);
  ASSERT_EQ(plan.size(), 4u);
  EXPECT_EQ(plan[0].kind, PacketKind::kStapA);
  EXPECT_EQ(plan[0].nals, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(plan[1].kind, PacketKind::kFuA);
  EXPECT_EQ(plan[1].fragments, 3);
  EXPECT_EQ(plan[2].kind, PacketKind::kSingle);
  EXPECT_EQ(plan[2].nals, (std::vector<size_t>{4}));
  EXPECT_EQ(plan[3].kind, PacketKind::kStapA);
  EXPECT_EQ(plan[3].nals, (std::vector<size_t>{5, 6}));
}

TEST(PlanAccessUnit, H265AggregationHeaderIsTwoBytes) {
  // 2 + (2 + 600) + (2 + 594) = 1200 fits one AP; an H.264 STAP-A of the
  // same units has a byte to spare, and one more byte is too much for H.265.
  EXPECT_EQ(StapAPayloadSize({600, 594}, VideoCodec::kH265), 1200u);
  EXPECT_EQ(StapAPayloadSize({600, 594}), 1199u);
  EXPECT_EQ(PlanAccessUnit({600, 594}, 1200, VideoCodec::kH265).size(), 1u);
  EXPECT_EQ(PlanAccessUnit({600, 595}, 1200, VideoCodec::kH265).size(), 2u);
  EXPECT_EQ(PlanAccessUnit({600, 595}, 1200).size(), 1u);
}

TEST(PlanAccessUnit, EveryPayloadFitsAndEveryUnitIsPlannedOnce) {
  std::vector<size_t> sizes;
  for (size_t s = 1; s < 4000; s = s * 3 / 2 + 1) sizes.push_back(s);
  for (VideoCodec codec : kCodecs) {
    for (size_t mtu : {64u, 500u, 1200u}) {
      const std::vector<PlannedPacket> plan = PlanAccessUnit(sizes, mtu, codec);
      size_t next = 0;
      for (const PlannedPacket& p : plan) {
        for (size_t i : p.nals) EXPECT_EQ(i, next++);
        std::vector<size_t> part;
        for (size_t i : p.nals) part.push_back(sizes[i]);
        if (p.kind == PacketKind::kStapA) {
          EXPECT_GE(part.size(), 2u);
          EXPECT_LE(StapAPayloadSize(part, codec), mtu);
        } else if (p.kind == PacketKind::kSingle) {
          EXPECT_LE(part[0], mtu);
        } else {
          EXPECT_GT(part[0], mtu);
          EXPECT_LE(FuAMaxPayload(part[0], p.fragments, codec), mtu);
        }
      }
      EXPECT_EQ(next, sizes.size());
    }
  }
}

struct FecCase {
  const char* text;
  bool ok;
  FecScheme::Kind kind;
  int k, m;
};

class ParseFecSchemeTest : public ::testing::TestWithParam<FecCase> {};

TEST_P(ParseFecSchemeTest, AcceptsOnlyTheAllowedRanges) {
  const FecCase& c = GetParam();
  FecScheme f;
  std::string error;
  EXPECT_EQ(ParseFecScheme(c.text, f, error), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.k, c.k);
    EXPECT_EQ(f.m, c.m);
    EXPECT_EQ(FecSchemeName(f), c.text);
  } else {
    EXPECT_NE(error.find("--fec"), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFecSchemeTest,
    ::testing::Values(FecCase{"none", true, FecScheme::Kind::kNone, 0, 0},
                      FecCase{"xor:1", true, FecScheme::Kind::kXor, 1, 1},
                      FecCase{"xor:24", true, FecScheme::Kind::kXor, 24, 1},
                      FecCase{"xor:25", false, {}, 0, 0}, FecCase{"xor:0", false, {}, 0, 0},
                      FecCase{"xor:", false, {}, 0, 0}, FecCase{"xor:-3", false, {}, 0, 0},
                      FecCase{"rs:10,4", true, FecScheme::Kind::kRs, 10, 4},
                      FecCase{"rs:250,6", true, FecScheme::Kind::kRs, 250, 6},
                      FecCase{"rs:250,7", false, {}, 0, 0}, FecCase{"rs:10", false, {}, 0, 0},
                      FecCase{"rs:0,4", false, {}, 0, 0}, FecCase{"rs:10,0", false, {}, 0, 0},
                      FecCase{"rs:10,4x", false, {}, 0, 0}, FecCase{"RS:10,4", false, {}, 0, 0},
                      FecCase{"", false, {}, 0, 0}));

struct ParityCase {
  FecScheme fec;
  int media;
  int parity;
};

TEST(ParityCount, ShortBlocksPayTheirShareRoundedUp) {
  const FecScheme rs{FecScheme::Kind::kRs, 10, 4};
  const FecScheme xor5{FecScheme::Kind::kXor, 5, 1};
  const ParityCase cases[] = {
      {rs, 10, 4}, {rs, 7, 3},  {rs, 5, 2},  {rs, 3, 2},   {rs, 2, 1},    {rs, 1, 1},
      {rs, 0, 0},  {rs, -1, 0}, {rs, 11, 4},  // a full block and no more
      {FecScheme{FecScheme::Kind::kRs, 200, 50}, 7, 2}, {FecScheme{FecScheme::Kind::kRs, 1, 3}, 1, 3},
      {FecScheme{FecScheme::Kind::kRs, 4, 3}, 3, 3}, {xor5, 5, 1}, {xor5, 2, 1}, {xor5, 0, 0},
      {FecScheme{}, 10, 0},
  };
  for (const ParityCase& c : cases) {
    EXPECT_EQ(ParityCount(c.fec, c.media), c.parity) << FecSchemeName(c.fec) << " over " << c.media;
  }
}

TEST(BoundResidual, CountsWhatAnIdealDecoderMisses) {
  const std::vector<BlockLosses> blocks = {
      {10, 4, 3, 1},  // 4 losses of 14: rebuilt
      {10, 4, 4, 1},  // 5 losses: 4 media stay lost
      {10, 4, 0, 4},  // only FEC lost
      {3, 4, 3, 1},   // short block, 4 losses: rebuilt
  };
  EXPECT_EQ(BoundResidual(FecScheme{FecScheme::Kind::kRs, 10, 4}, blocks), 4);
  const std::vector<BlockLosses> xor_blocks = {{5, 1, 1, 0}, {5, 1, 1, 1}, {5, 1, 2, 0}, {5, 1, 0, 1}};
  EXPECT_EQ(BoundResidual(FecScheme{FecScheme::Kind::kXor, 5, 1}, xor_blocks), 3);
  EXPECT_EQ(BoundResidual(FecScheme{}, xor_blocks), 4);
}

TEST(SinkBoundResidual, FragmentsBehindAGapNeverReachTheSink) {
  // Unit 1: fragments lost/rebuildable, lost/not, lost/rebuildable, received.
  // Unit 2 (single packets): lost/not, lost/rebuildable.
  const std::vector<MediaFate> packets = {
      {true, true, true, 1}, {true, false, true, 1}, {true, true, true, 1}, {false, false, true, 1},
      {true, false, false, 2}, {true, true, false, 3}, {true, true, true, 4}, {true, true, true, 4},
  };
  // Unit 1 loses its second fragment and with it the third; the single
  // packet 2 is lost; unit 4 comes back whole.
  EXPECT_EQ(SinkBoundResidual(packets), 3);
  // Two units with the same id back to back still restart at a non-fragment.
  const std::vector<MediaFate> split = {{true, false, true, 5}, {false, false, false, 5}, {true, true, true, 5}};
  EXPECT_EQ(SinkBoundResidual(split), 1);
}

TEST(AnalyticResidual, MatchesClosedForms) {
  EXPECT_DOUBLE_EQ(AnalyticResidual(10, 0, 0.1), 0.1);
  // (1, 1): a media packet stays lost when it and its one parity are lost.
  EXPECT_NEAR(AnalyticResidual(1, 1, 0.2), 0.04, 1e-12);
  // (2, 1): lost with at least one of the two others.
  EXPECT_NEAR(AnalyticResidual(2, 1, 0.1), 0.1 * (1 - 0.9 * 0.9), 1e-12);
  EXPECT_EQ(AnalyticResidual(10, 4, 0.0), 0.0);
  EXPECT_NEAR(AnalyticResidual(10, 4, 1.0), 1.0, 1e-12);
  EXPECT_LT(AnalyticResidual(10, 4, 0.05), AnalyticResidual(10, 2, 0.05));
}

}  // namespace
}  // namespace hostkit
