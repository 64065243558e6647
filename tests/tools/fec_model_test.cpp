// The channel model the adaptive FEC choice rests on, against the channel
// the simulation draws from, and the packets per frame it starts from.
#include <gtest/gtest.h>

#include <numeric>

#include "channel.h"
#include "frame_packets.h"
#include "loss_count_model.h"
#include "prng.h"

namespace hostkit {
namespace {

using tevrtp::repair::ChannelEstimate;
using tevrtp::repair::LossCountDistributions;

TEST(LossCountDistributions, MatchTheSimulatedChannel) {
  // The model against the channel the simulation draws from: the share of
  // blocks of 20 packets with more than 4 losses.
  for (const ChannelEstimate c : {ChannelEstimate{0.05, 1.0}, ChannelEstimate{0.05, 3.0}, ChannelEstimate{0.2, 5.0}}) {
    const auto dists = LossCountDistributions(c, 20);
    ASSERT_EQ(dists[20].size(), 21u);
    EXPECT_NEAR(std::accumulate(dists[20].begin(), dists[20].end(), 0.0), 1.0, 1e-9);
    double mean = 0, tail = 0;
    for (size_t x = 0; x < dists[20].size(); ++x) {
      mean += static_cast<double>(x) * dists[20][x];
      if (x > 4) tail += dists[20][x];
    }
    EXPECT_NEAR(mean, 20 * c.loss, 1e-9) << "stationary: every packet is lost with p";
    Prng rng(7);
    GilbertElliott ge(c.loss, c.burst);
    for (int i = 0; i < 1000; ++i) ge.NextLost(rng);
    int over = 0;
    const int blocks = 40000;
    for (int b = 0; b < blocks; ++b) {
      int lost = 0;
      for (int i = 0; i < 20; ++i) lost += ge.NextLost(rng) ? 1 : 0;
      over += lost > 4 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(over) / blocks, tail, 0.01) << c.loss << " / " << c.burst;
  }
}

TEST(PacketsPerFrame, CountsThePacketsTheSenderMakes) {
  // Parameter sets share a STAP-A, the 3000-byte slice takes three FU-A
  // fragments, and two slices of 1199 bytes fit one packet each but not
  // one together: 6 and 2 packets, where the bytes alone make 3.05 MTUs.
  std::vector<Bytes> nals;
  for (size_t n : {2, 25, 4, 3000, 1200, 300, 400, 1199, 1199}) nals.emplace_back(n, 0x41);
  const std::vector<AccessUnit> units = {{0, 7}, {7, 2}};
  EXPECT_DOUBLE_EQ(PacketsPerFrame(nals, units, 1200), 4.0);
  EXPECT_DOUBLE_EQ(PacketsPerFrame(nals, {}, 1200), 1.0);
}


}  // namespace
}  // namespace hostkit
