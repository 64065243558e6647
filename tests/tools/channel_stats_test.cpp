// The simulated channel and its random numbers.
#include <gtest/gtest.h>

#include <vector>

#include "channel.h"

namespace hostkit {
namespace {

std::vector<Transit> Transmit(const ChannelConfig& c, uint64_t seed, int n) {
  Channel ch(c, seed);
  std::vector<Transit> out;
  for (int i = 0; i < n; ++i) out.push_back(ch.Send(int64_t{i} * 1000));
  return out;
}

TEST(Prng, SameSeedSameSequenceAndTheStandardFirstValue) {
  // std::mt19937_64 with the default seed 5489 yields this as its 10000th
  // value (C++ standard, [rand.predef]); our seed path must be the same engine.
  Prng p(5489);
  uint64_t v = 0;
  for (int i = 0; i < 10000; ++i) v = p.Next();
  EXPECT_EQ(v, 9981545732273789042ull);
  Prng a(7), b(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Uniform01(), b.Uniform01());
}

TEST(Channel, SameSeedGivesTheSameRun) {
  ChannelConfig c;
  c.loss = 0.1;
  c.burst = 3;
  c.jitter_ms = 15;
  c.reorder = 0.05;
  const auto a = Transmit(c, 42, 2000), b = Transmit(c, 42, 2000), other = Transmit(c, 43, 2000);
  bool differs = false;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].lost, b[i].lost);
    EXPECT_EQ(a[i].arrival_us, b[i].arrival_us);
    differs = differs || a[i].lost != other[i].lost;
  }
  EXPECT_TRUE(differs) << "another seed must give another loss pattern";
}

struct LossCase {
  double loss, burst;
};

class ChannelLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(ChannelLossTest, AverageLossAndBurstLengthAsConfigured) {
  ChannelConfig c;
  c.loss = GetParam().loss;
  c.burst = GetParam().burst;
  const int n = 400000;
  const auto t = Transmit(c, 1, n);
  int lost = 0, bursts = 0;
  for (int i = 0; i < n; ++i) {
    if (!t[i].lost) continue;
    ++lost;
    if (i == 0 || !t[i - 1].lost) ++bursts;
  }
  EXPECT_NEAR(static_cast<double>(lost) / n, c.loss, 0.1 * c.loss + 0.002);
  const double mean_burst = static_cast<double>(lost) / bursts;
  const double want = c.burst > 0 ? c.burst : 1.0 / (1.0 - c.loss);
  EXPECT_NEAR(mean_burst, want, 0.1 * want);
}

INSTANTIATE_TEST_SUITE_P(Models, ChannelLossTest,
                         ::testing::Values(LossCase{0.05, 0}, LossCase{0.2, 0}, LossCase{0.05, 3},
                                           LossCase{0.1, 8}, LossCase{0.3, 1.5}));

// A sparse flow on a bursty path: packets gap_steps path steps apart. The
// mean loss stays as configured, and a packet shares the burst of a lost
// predecessor only as much as the chain remembers over the gap: one step
// back 1 - 1/L, fifty steps back hardly more than the mean loss.
struct SparseCase {
  int gap_steps;
  double lost_after_lost_min, lost_after_lost_max;
};

class SparseChannelTest : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseChannelTest, LossAfterALossFadesWithTheGap) {
  ChannelConfig c;
  c.loss = 0.05;
  c.burst = 3;
  const int64_t step_us = 1000;
  Channel ch(c, 11, step_us);
  const int n = 200000;
  int lost = 0, after_lost = 0, lost_after_lost = 0;
  bool previous = false;
  for (int i = 0; i < n; ++i) {
    const bool now = ch.Send(int64_t{i} * GetParam().gap_steps * step_us).lost;
    lost += now;
    if (previous) {
      ++after_lost;
      lost_after_lost += now;
    }
    previous = now;
  }
  EXPECT_NEAR(static_cast<double>(lost) / n, c.loss, 0.01);
  ASSERT_GT(after_lost, 1000);
  const double share = static_cast<double>(lost_after_lost) / after_lost;
  EXPECT_GE(share, GetParam().lost_after_lost_min);
  EXPECT_LE(share, GetParam().lost_after_lost_max);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SparseChannelTest,
                         ::testing::Values(SparseCase{1, 0.60, 0.73}, SparseCase{2, 0.38, 0.52},
                                           SparseCase{50, 0.0, 0.10}));

TEST(Channel, PacketsSentTogetherOnASteppedPathStillStepOnce) {
  // Two packets at the same instant are one step apart, as on a per-packet
  // path: the bursts of a flow that fills its slots do not change.
  ChannelConfig c;
  c.loss = 0.05;
  c.burst = 3;
  Channel per_packet(c, 5), stepped(c, 5, 1000);
  for (int i = 0; i < 5000; ++i) {
    const Transit a = per_packet.Send(int64_t{i / 4} * 1000);
    const Transit b = stepped.Send(int64_t{i / 4} * 1000);
    ASSERT_EQ(a.lost, b.lost) << "packet " << i;
  }
}

TEST(Channel, DelayJitterAndReorderBounds) {
  ChannelConfig c;
  c.delay_ms = 20;
  c.jitter_ms = 10;
  c.reorder = 0.5;
  c.reorder_hold_ms = 10;
  const auto t = Transmit(c, 3, 5000);
  int late = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const int64_t d = t[i].arrival_us - static_cast<int64_t>(i) * 1000;
    EXPECT_GE(d, 20000);
    EXPECT_LE(d, 40000);
    if (d > 30000) ++late;
  }
  EXPECT_GT(late, 0) << "held-back packets exceed the jitter range";
  std::string error;
  c.loss = 0.5;
  c.burst = 0.5;
  EXPECT_FALSE(ValidateChannel(c, error));
  c.burst = 1;
  EXPECT_TRUE(ValidateChannel(c, error));
}

}  // namespace
}  // namespace hostkit
