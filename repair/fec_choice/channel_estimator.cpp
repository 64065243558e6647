#include "channel_estimator.h"

#include <algorithm>
#include <cmath>

namespace tevrtp {
namespace repair {
namespace {

// Poisson standard deviations of loss runs beyond the pooled prediction
// that a report may show before the pool is taken as out of date.
constexpr double kChangeDeviations = 3.0;
// Pooled loss runs below which the pool is taken as empty.
constexpr double kFadedRuns = 1e-3;

// Three-point Gauss-Hermite rule: nodes at the mean and sqrt(3) standard
// deviations either side.
constexpr double kNode = 1.7320508075688772;
constexpr double kNodeWeights[3] = {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0};

}  // namespace

ChannelEstimator::ChannelEstimator(const ChannelEstimate& prior) : prior_(prior) { Restart(); }

// The prior as pseudo-evidence: kPriorRuns runs of its mean length, among
// as many packets as its loss rate asks.
void ChannelEstimator::Restart() {
  const double loss = std::clamp(prior_.loss, 1e-4, 0.9);
  runs_ = kPriorRuns;
  lost_ = kPriorRuns * std::max(1.0, prior_.burst);
  packets_ = lost_ / loss;
}

void ChannelEstimator::OnReport(const LossInterval& in) {
  const double packets = std::max(0.0, in.packets);
  const double lost = std::clamp(in.lost, 0.0, packets);
  const double runs = std::clamp(in.runs, std::min(lost, 1.0), lost);
  const double start_rate = runs_ / std::max(1.0, packets_ - lost_);
  const double expected_runs = start_rate * (packets - lost);
  if (runs > expected_runs + kChangeDeviations * std::sqrt(expected_runs) + 1.0) Restart();
  double keep = std::exp2(-std::max(0.0, in.elapsed_ms) / kEvidenceHalfLifeMs);
  // After a long silence the old evidence has faded to nothing: the prior
  // stands in for it again, so that the pool never runs empty.
  if (keep * runs_ < kFadedRuns) {
    Restart();
    keep = 1.0;
  }
  packets_ = keep * packets_ + packets;
  lost_ = keep * lost_ + lost;
  runs_ = keep * runs_ + runs;
}

ChannelEstimate ChannelEstimator::estimate() const {
  return ChannelEstimate{lost_ / packets_, std::max(1.0, lost_ / runs_)};
}

// Runs start from a packet that got through at rate a (relative error
// 1/sqrt(runs)), and last a geometric number of packets of mean b
// (standard error sqrt(b (b - 1) / runs)); the loss rate is ab / (ab + 1).
std::vector<WeightedChannel> ChannelEstimator::Spread() const {
  const double a = runs_ / std::max(1.0, packets_ - lost_);
  const double a_sd = a / std::sqrt(runs_);
  const double b = std::max(1.0, lost_ / runs_);
  const double b_sd = std::sqrt(b * (b - 1.0) / runs_);
  std::vector<WeightedChannel> out;
  for (int i = 0; i < 3; ++i) {
    const double ai = std::max(0.0, a + (i - 1) * kNode * a_sd);
    for (int j = 0; j < 3; ++j) {
      const double bj = std::max(1.0, b + (j - 1) * kNode * b_sd);
      const double loss = ai * bj / (ai * bj + 1.0);
      out.push_back(WeightedChannel{ChannelEstimate{loss, bj}, kNodeWeights[i] * kNodeWeights[j]});
    }
  }
  return out;
}

}  // namespace repair
}  // namespace tevrtp
