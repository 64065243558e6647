// The exported loss model against figures worked out apart from it: the
// binomial for independent losses, the two-packet chain by hand, the
// stationary mean; and its refusals, which leave the host's buffer as it
// was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tev_repair.h"

namespace {

const double kUnwritten = -7.0;

std::vector<double> Distribution(double loss, double burst, int packets) {
  std::vector<double> out(static_cast<size_t>(packets) + 1, kUnwritten);
  EXPECT_EQ(TevRepairLossCountDistribution(loss, burst, packets, out.data(), static_cast<int>(out.size())), 0)
      << "loss " << loss << ", burst " << burst << ", " << packets << " packets";
  return out;
}

double Binomial(double p, int n, int x) {
  const double ways = std::exp(std::lgamma(n + 1.0) - std::lgamma(x + 1.0) - std::lgamma(n - x + 1.0));
  return ways * std::pow(p, x) * std::pow(1.0 - p, n - x);
}

// Independent losses: after a loss the next packet is lost with the loss
// share too, so runs last 1 / (1 - loss) on average.
TEST(LossCountDistribution, IndependentLossesGiveTheBinomial) {
  struct Case {
    double loss;
    int packets;
  };
  for (const Case& c : {Case{0.05, 10}, Case{0.3, 25}, Case{0.5, 1}, Case{0.0, 7}, Case{0.01, 200}, Case{0.8, 12}}) {
    const std::vector<double> d = Distribution(c.loss, 1.0 / (1.0 - c.loss), c.packets);
    for (int x = 0; x <= c.packets; ++x) {
      EXPECT_NEAR(d[static_cast<size_t>(x)], Binomial(c.loss, c.packets, x), 1e-12)
          << "loss " << c.loss << ", " << c.packets << " packets, " << x << " lost";
    }
  }
}

// Runs of one packet: no two losses side by side, so at most half the
// packets of a block are lost, and the count's spread is narrower than the
// binomial's.
TEST(LossCountDistribution, RunsOfOneNeverLoseTwoInARow) {
  const std::vector<double> two = Distribution(0.2, 1.0, 2);
  EXPECT_EQ(two[2], 0.0);
  EXPECT_NEAR(two[1], 2 * 0.2, 1e-15);
  const std::vector<double> d = Distribution(0.2, 1.0, 9);
  for (size_t x = 6; x < d.size(); ++x) EXPECT_EQ(d[x], 0.0) << x;
  double mean = 0, square = 0;
  for (size_t x = 0; x < d.size(); ++x) {
    mean += static_cast<double>(x) * d[x];
    square += static_cast<double>(x) * static_cast<double>(x) * d[x];
  }
  EXPECT_NEAR(mean, 9 * 0.2, 1e-12);
  EXPECT_LT(square - mean * mean, 9 * 0.2 * 0.8);
}

// Two packets of the chain by hand: the first lost with the loss share,
// the second lost after a loss unless the run ends (1 / burst), after a
// packet received with the rate that keeps the share stationary.
TEST(LossCountDistribution, TwoPacketsOfABurstyChannel) {
  const double p = 0.1, burst = 3.0;
  const double leave = 1.0 / burst, enter = p * leave / (1.0 - p);
  const std::vector<double> d = Distribution(p, burst, 2);
  EXPECT_NEAR(d[0], (1.0 - p) * (1.0 - enter), 1e-15);
  EXPECT_NEAR(d[1], (1.0 - p) * enter + p * leave, 1e-15);
  EXPECT_NEAR(d[2], p * (1.0 - leave), 1e-15);
}

// Whatever the runs, the channel loses the share of every packet on
// average, and runs longer than independent losses make spread the
// losses' count wider than the binomial does.
TEST(LossCountDistribution, SumsToOneWithTheStationaryMean) {
  struct Case {
    double loss, burst;
    int packets;
  };
  const Case cases[] = {{0.05, 3.0, 40},  {0.2, 10.0, 128},  {0.5, 1000.0, 60},
                        {0.01, 1.5, 256}, {0.05, 3.0, TEV_REPAIR_LOSS_COUNT_MAX_PACKETS}};
  for (const Case& c : cases) {
    const std::vector<double> d = Distribution(c.loss, c.burst, c.packets);
    double sum = 0, mean = 0, square = 0;
    for (size_t x = 0; x < d.size(); ++x) {
      EXPECT_GE(d[x], 0.0);
      sum += d[x];
      mean += static_cast<double>(x) * d[x];
      square += static_cast<double>(x) * static_cast<double>(x) * d[x];
    }
    const std::string what = "loss " + std::to_string(c.loss) + ", burst " + std::to_string(c.burst) + ", " +
                             std::to_string(c.packets) + " packets";
    EXPECT_NEAR(sum, 1.0, 1e-9) << what;
    EXPECT_NEAR(mean, c.packets * c.loss, 1e-9 * c.packets) << what;
    EXPECT_GT(square - mean * mean, c.packets * c.loss * (1.0 - c.loss)) << what;
  }
}

TEST(LossCountDistribution, WritesPacketsPlusOneFiguresAndNoMore) {
  std::vector<double> out(12, kUnwritten);
  ASSERT_EQ(TevRepairLossCountDistribution(0.1, 2.0, 5, out.data(), static_cast<int>(out.size())), 0);
  for (size_t x = 0; x <= 5; ++x) EXPECT_NE(out[x], kUnwritten) << x;
  for (size_t x = 6; x < out.size(); ++x) EXPECT_EQ(out[x], kUnwritten) << x;
  double none = kUnwritten;
  ASSERT_EQ(TevRepairLossCountDistribution(0.3, 4.0, 0, &none, 1), 0);
  EXPECT_EQ(none, 1.0);
}

TEST(LossCountDistribution, RefusalsLeaveTheBufferAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    double loss, burst;
    int packets, out_count;
    bool null_out;
  };
  const int cap = TEV_REPAIR_LOSS_COUNT_MAX_PACKETS;
  const Case cases[] = {
      {"loss below 0", -0.01, 2.0, 10, 11, false},
      {"loss of 1", 1.0, 2.0, 10, 11, false},
      {"loss not a number", nan, 2.0, 10, 11, false},
      {"burst below 1", 0.1, 0.99, 10, 11, false},
      {"burst not a number", 0.1, nan, 10, 11, false},
      {"burst without end", 0.1, inf, 10, 11, false},
      {"runs of one for a loss above half", 0.6, 1.0, 10, 11, false},
      {"runs too short for the loss", 0.9, 8.99, 10, 11, false},
      {"packets below 0", 0.1, 2.0, -1, 11, false},
      {"packets above the cap", 0.1, 2.0, cap + 1, cap + 2, false},
      {"buffer one short", 0.1, 2.0, 10, 10, false},
      {"buffer count below 0", 0.1, 2.0, 0, -1, false},
      {"no buffer", 0.1, 2.0, 10, 11, true},
  };
  for (const Case& c : cases) {
    std::vector<double> out(static_cast<size_t>(cap) + 2, kUnwritten);
    EXPECT_EQ(TevRepairLossCountDistribution(c.loss, c.burst, c.packets, c.null_out ? nullptr : out.data(),
                                             c.out_count),
              -1)
        << c.name;
    for (size_t x = 0; x < out.size(); ++x) ASSERT_EQ(out[x], kUnwritten) << c.name << ", figure " << x;
  }
}

// The cap itself is taken, and so is the shortest mean run for a loss; a
// loss between 0.999 and 1 is the model's 0.999.
TEST(LossCountDistribution, EdgesOfWhatIsTaken) {
  const std::vector<double> longest = Distribution(0.0, 1.0, TEV_REPAIR_LOSS_COUNT_MAX_PACKETS);
  EXPECT_EQ(longest[0], 1.0);
  const std::vector<double> half = Distribution(0.5, 1.0, 4);  // lost, received, lost, ... or the other way
  EXPECT_NEAR(half[2], 1.0, 1e-15);
  EXPECT_EQ(Distribution(0.9995, 2000.0, 3), Distribution(0.999, 2000.0, 3));
  EXPECT_NE(Distribution(0.998, 2000.0, 3), Distribution(0.999, 2000.0, 3));
}

}  // namespace
