// Reed-Solomon recovery over a grid of codes (k media, m FEC packets), sender
// and receiver from the factory:
// - every loss pattern of at most m of the k + m packets (all of them for
//   small codes, a seeded sample for large ones) rebuilds every lost media
//   packet byte for byte, whatever the order the survivors arrive in;
// - m + 1 losses rebuild nothing and lose nothing that did arrive, and the
//   FEC packets wait: one more arrival rebuilds the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "recovery_checks.h"
#include "rtp_rs_packet.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

struct Code {
  int k;
  int m;
};

void PrintTo(const Code& c, std::ostream* os) { *os << "(k " << c.k << ", m " << c.m << ")"; }

// Small codes are checked for every pattern; above this many patterns a
// fixed-seed sample is taken, smaller for long blocks, whose every pattern
// costs some n^2 store lookups.
constexpr long kExhaustiveLimit = 1500;

int SampleSize(int n) { return std::max(10, std::min(150, 200000 / (n * n))); }

struct RsBlock {
  RsBlock(int k, int m) : media(static_cast<size_t>(k)), fec(static_cast<size_t>(m)) {}
  PacketArray<CTevRtpPacket> media;
  PacketArray<CRTPRSPacket> fec;
  int n() const { return static_cast<int>(media.size() + fec.size()); }
  Bytes Wire(int position) {
    int k = static_cast<int>(media.size());
    return position < k ? WireOf(media[position]) : WireOf(fec[position - k]);
  }
};

RsBlock MakeBlock(const Code& c, uint32_t seed) {
  Rng rng(seed);
  SessionHandle sender(nullptr, 0xB0000000u + seed);
  if (seed % 2 == 0) AdvanceMediaSequence(sender.get(), static_cast<uint16_t>(65536 - RandomInt(rng, 1, c.k)));
  RsBlock b(c.k, c.m);
  // Sizes vary so the length code has work to do; the longest media packet
  // must leave room for the 20 bytes of RS framing in a default buffer.
  MakeSinglePackets(sender.get(), rng, 180000 + seed * kFrameStep, 1, 1200, b.media, nullptr);
  EXPECT_EQ(0, sender->CreateRsFecPackets(b.media.data(), c.k, b.fec.data(), c.m));
  return b;
}

// n choose r, saturated at kExhaustiveLimit + 1: only "few or many" matters.
long Choose(int n, int r) {
  long v = 1;
  for (int i = 1; i <= r && v <= kExhaustiveLimit; ++i) v = v * (n - r + i) / i;
  return std::min(v, kExhaustiveLimit + 1);
}

// Every subset of {0 ... n-1} of size r, in lexicographic order.
std::vector<std::vector<int>> AllSubsets(int n, int r) {
  std::vector<std::vector<int>> out;
  std::vector<int> s(static_cast<size_t>(r));
  for (int i = 0; i < r; ++i) s[i] = i;
  while (true) {
    out.push_back(s);
    int i = r - 1;
    while (i >= 0 && s[i] == n - r + i) --i;
    if (i < 0) return out;
    ++s[i];
    for (int j = i + 1; j < r; ++j) s[j] = s[j - 1] + 1;
  }
}

std::vector<int> RandomSubset(Rng& rng, int n, int r) {
  std::vector<int> all(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) all[i] = i;
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(static_cast<size_t>(r));
  std::sort(all.begin(), all.end());
  return all;
}

// The loss patterns of up to m losses: all of them when few, else a sample
// that still includes the empty and the full-size patterns.
std::vector<std::vector<int>> LossPatterns(const Code& c, Rng& rng) {
  int n = c.k + c.m;
  long total = 0;
  for (int r = 0; r <= c.m; ++r) total += Choose(n, r);
  std::vector<std::vector<int>> patterns;
  if (total <= kExhaustiveLimit) {
    for (int r = 0; r <= c.m; ++r) {
      for (auto& s : AllSubsets(n, r)) patterns.push_back(s);
    }
    return patterns;
  }
  patterns.push_back({});
  for (int i = 0; i < SampleSize(n); ++i) {
    int r = i % 2 == 0 ? c.m : RandomInt(rng, 1, c.m);
    patterns.push_back(RandomSubset(rng, n, r));
  }
  return patterns;
}

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

void FeedSurvivors(Receiver& rx, RsBlock& b, const std::vector<int>& lost, Rng& rng) {
  std::vector<int> order;
  for (int pos = 0; pos < b.n(); ++pos) {
    if (!Contains(lost, pos)) order.push_back(pos);
  }
  std::shuffle(order.begin(), order.end(), rng);
  for (int pos : order) rx.Input(b.Wire(pos));
}

class RsRecoveryProperty : public ::testing::TestWithParam<Code> {};

TEST_P(RsRecoveryProperty, UpToMLossesRebuildEveryMediaPacket) {
  const Code c = GetParam();
  uint32_t seed = static_cast<uint32_t>(c.k * 1000 + c.m);
  RsBlock b = MakeBlock(c, seed);
  Rng rng(seed);
  for (const std::vector<int>& lost : LossPatterns(c, rng)) {
    SCOPED_TRACE(::testing::Message() << "lost " << ::testing::PrintToString(lost));
    Receiver rx;
    FeedSurvivors(rx, b, lost, rng);
    for (int i = 0; i < c.k; ++i) ExpectDeliveredOnceAsSent(rx, b.media[i]);
    DropTraceLines();
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_P(RsRecoveryProperty, MPlusOneLossesRebuildNothingAndWait) {
  const Code c = GetParam();
  uint32_t seed = static_cast<uint32_t>(c.k * 1000 + c.m + 77);
  RsBlock b = MakeBlock(c, seed);
  Rng rng(seed);
  int n = c.k + c.m;
  const int sampled = std::min(40, SampleSize(n));
  const bool exhaustive = Choose(n, c.m + 1) <= sampled;
  std::vector<std::vector<int>> all = exhaustive ? AllSubsets(n, c.m + 1) : std::vector<std::vector<int>>{};
  const int trials = exhaustive ? static_cast<int>(all.size()) : sampled;
  for (int t = 0; t < trials; ++t) {
    std::vector<int> lost = all.empty() ? RandomSubset(rng, n, c.m + 1) : all[t];
    SCOPED_TRACE(::testing::Message() << "lost " << ::testing::PrintToString(lost));
    Receiver rx;
    FeedSurvivors(rx, b, lost, rng);
    for (int i = 0; i < c.k; ++i) {
      if (Contains(lost, i)) {
        EXPECT_TRUE(rx.WithSeq(b.media[i].get_sequence_number()).empty()) << "media " << i;
      } else {
        ExpectDeliveredOnceAsSent(rx, b.media[i]);
      }
    }
    // One late arrival leaves m losses: the FEC packets kept so far must
    // now rebuild every media packet still missing.
    rx.Input(b.Wire(lost[static_cast<size_t>(RandomInt(rng, 0, c.m))]));
    for (int i = 0; i < c.k; ++i) ExpectDeliveredOnceAsSent(rx, b.media[i]);
    DropTraceLines();
    if (::testing::Test::HasFailure()) return;
  }
}

std::string CodeName(const ::testing::TestParamInfo<Code>& info) {
  return "k" + std::to_string(info.param.k) + "_m" + std::to_string(info.param.m);
}

INSTANTIATE_TEST_SUITE_P(Grid, RsRecoveryProperty,
                         ::testing::Values(Code{1, 1}, Code{1, 3}, Code{2, 1}, Code{2, 2}, Code{3, 2},
                                           Code{4, 2}, Code{5, 3}, Code{6, 4}, Code{8, 4}, Code{10, 2},
                                           Code{16, 4}, Code{24, 8}, Code{48, 16}, Code{100, 28},
                                           Code{200, 56}),
                         CodeName);

}  // namespace
}  // namespace tevrtp_robust
