// The adaptive FEC choice: what it picks for a table of reported loss and
// burstiness, the resends a deadline leaves, and the channel estimate it
// rests on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "channel_estimator.h"
#include "fec_chooser.h"

namespace tevrtp {
namespace repair {
namespace {

ChooserLimits Limits(double target, bool nack) {
  ChooserLimits l;
  l.target = target;
  l.packets_per_frame = 7;
  l.max_span = 5;
  l.interval_ms = 40;
  l.latency_ms = 200;
  l.delay_ms = 20;
  l.nack = nack;
  return l;
}

TEST(ChooseFec, AgainstATableOfReportedLossAndBurstiness) {
  struct Case {
    double loss, burst, target;
    bool nack;
    int m_min, m_max;  // parity packets per block, 0 for none
    int span;          // 0: any
  };
  const Case cases[] = {
      {0.0, 1.0, 0.001, false, 0, 0, 0},     // a clean channel needs nothing
      {0.004, 1.0, 0.005, false, 0, 0, 0},   // the target is above the loss itself
      {0.02, 1.0, 0.001, false, 2, 4, 5},    // light independent loss: few parity, long blocks
      {0.05, 1.0, 0.001, false, 5, 9, 5},
      {0.05, 3.0, 0.001, false, 10, 20, 5},  // same loss in bursts of 3: much more parity
      {0.05, 3.0, 0.005, false, 6, 14, 5},   // a looser target: less
      {0.05, 3.0, 0.001, true, 0, 0, 0},     // resends in time do it without FEC
      {0.3, 3.0, 0.001, true, 1, 35, 0},     // too lossy for resends alone
  };
  for (const Case& c : cases) {
    const FecChoiceModel r = ChooseFec(ChannelEstimate{c.loss, c.burst}, Limits(c.target, c.nack));
    SCOPED_TRACE(::testing::Message() << "loss " << c.loss << " burst " << c.burst << " target " << c.target
                                      << (c.nack ? " nack" : "") << ": rs:" << r.k << "," << r.m << " span " << r.span);
    EXPECT_GE(r.m, c.m_min);
    EXPECT_LE(r.m, c.m_max);
    if (c.span != 0) {
      EXPECT_EQ(r.span, c.span);
      EXPECT_EQ(r.k, 35) << "a block fills the frames it may run over";
    }
    EXPECT_EQ(r.k == 0, r.m == 0);
    if (c.loss <= 0.1) {
      EXPECT_LE(r.residual, c.target) << "reachable targets are reached";
    }
  }
}

TEST(ChooseFec, TheLeastOverheadThatReachesTheTarget) {
  // One parity packet fewer than the choice would miss the target.
  const ChannelEstimate c{0.05, 3.0};
  const ChooserLimits l = Limits(0.002, false);
  const FecChoiceModel r = ChooseFec(c, l);
  ASSERT_GT(r.m, 1);
  const auto dists = LossCountDistributions(c, r.k + r.m);
  auto residual = [&](int m) {
    double lost = 0;
    const auto& d = dists[static_cast<size_t>(r.k + m)];
    for (size_t x = static_cast<size_t>(m) + 1; x < d.size(); ++x) lost += static_cast<double>(x) * d[x];
    return lost / (r.k + m);
  };
  EXPECT_LE(residual(r.m), l.target);
  EXPECT_GT(residual(r.m - 1), l.target);
  EXPECT_NEAR(r.overhead, static_cast<double>(r.m) / r.k, 1e-12);
}

TEST(ResendChances, WhatTheDeadlineLeavesAfterTheBlocksFec) {
  ChooserLimits l = Limits(0.001, true);
  EXPECT_EQ(ResendChances(l, 1), 3);  // 200 - 20 - 10 = 170 ms: three round trips of 50
  EXPECT_EQ(ResendChances(l, 3), 1);  // FEC known 100 ms after the frame: 90 ms, one round trip
  EXPECT_EQ(ResendChances(l, 5), 0);  // 180 ms: none
  l.latency_ms = 60;
  EXPECT_EQ(ResendChances(l, 1), 0);
}

// Reports of a steady channel, 5 % loss in runs of 3: about a second of
// packets each.
LossInterval Second(double runs) { return LossInterval{200, 3 * runs, runs, 1000}; }

TEST(ChannelEstimator, PoolsReportsAndForgetsOldOnes) {
  ChannelEstimator e(ChannelEstimate{0.05, 2.0});
  // The prior counts for two runs: one report of three runs outweighs it.
  e.OnReport(LossInterval{200, 9, 3, 1000});
  EXPECT_GT(e.estimate().burst, 2.5);
  EXPECT_LT(e.estimate().burst, 3.0);
  // A quiet second next to a lossy one: pooled, not replaced.
  e.OnReport(LossInterval{200, 0, 0, 1000});
  EXPECT_GT(e.estimate().loss, 0.015);
  EXPECT_LT(e.estimate().loss, 0.04);
  // Half a minute later the old reports have all but faded.
  e.OnReport(LossInterval{200, 2, 2, 30000});
  EXPECT_NEAR(e.estimate().loss, 0.01, 0.002);
  EXPECT_NEAR(e.estimate().burst, 1.0, 0.1);
  // A clean, empty report after hours of silence: the prior again, not
  // an empty pool.
  e.OnReport(LossInterval{0, 0, 0, 4 * 3600e3});
  EXPECT_NEAR(e.estimate().loss, 0.05, 1e-9);
  EXPECT_NEAR(e.estimate().burst, 2.0, 1e-9);
  for (const WeightedChannel& w : e.Spread()) {
    EXPECT_TRUE(std::isfinite(w.channel.loss) && std::isfinite(w.weight));
  }
}

TEST(ChannelEstimator, AReportThePoolCannotExplainStartsItAgain) {
  ChannelEstimator e(ChannelEstimate{0.05, 2.0});
  for (int i = 0; i < 10; ++i) e.OnReport(LossInterval{200, 2, 1, 1000});
  EXPECT_LT(e.estimate().loss, 0.015);
  // Twelve runs where the pool expects one: the channel changed.
  e.OnReport(LossInterval{200, 40, 12, 1000});
  EXPECT_GT(e.estimate().loss, 0.1);
  // Two runs where it expects one are chance, and are pooled.
  ChannelEstimator f(ChannelEstimate{0.05, 2.0});
  for (int i = 0; i < 10; ++i) f.OnReport(LossInterval{200, 2, 1, 1000});
  f.OnReport(LossInterval{200, 4, 2, 1000});
  EXPECT_LT(f.estimate().loss, 0.015);
}

TEST(ChannelEstimator, SpreadNarrowsWithEvidence) {
  ChannelEstimator e(ChannelEstimate{0.05, 3.0});
  auto width = [&e]() {
    double sum = 0, lo = 1, hi = 0, mean = 0;
    for (const WeightedChannel& w : e.Spread()) {
      sum += w.weight;
      mean += w.weight * w.channel.loss;
      lo = std::min(lo, w.channel.loss);
      hi = std::max(hi, w.channel.loss);
      EXPECT_GE(w.channel.burst, 1.0);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(mean, e.estimate().loss, 0.25 * e.estimate().loss);
    return hi - lo;
  };
  const double thin = width();
  EXPECT_GT(thin, e.estimate().loss) << "two runs tell little";
  // Seconds of steady reports: the spread closes in, and so does the
  // parity chosen for it, towards what the channel itself needs.
  const ChooserLimits l = Limits(0.005, false);
  const int m_thin = ChooseFec(e.Spread(), l).m;
  for (int i = 0; i < 60; ++i) e.OnReport(Second(10.0 / 3.0));
  EXPECT_LT(width(), thin / 3);
  const int m_known = ChooseFec(ChannelEstimate{0.05, 3.0}, l).m;
  const int m_pooled = ChooseFec(e.Spread(), l).m;
  EXPECT_GT(m_thin, m_pooled) << "little evidence: more parity";
  EXPECT_GE(m_pooled, m_known);
  EXPECT_LE(m_pooled, m_known + 2);
}

}  // namespace
}  // namespace repair
}  // namespace tevrtp
