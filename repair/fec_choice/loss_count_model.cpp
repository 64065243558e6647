#include "loss_count_model.h"

#include <algorithm>

namespace tevrtp {
namespace repair {
namespace {

// The chain after n packets: good[x], bad[x] the probability of x losses
// so far with the last packet in that state; the first packet's state is
// the stationary one.
class LossChain {
 public:
  LossChain(const ChannelEstimate& c, int n_max)
      : p_(std::clamp(c.loss, 0.0, 0.999)),
        leave_(1.0 / std::max(1.0, c.burst)),
        enter_(p_ >= 1.0 ? 1.0 : std::min(1.0, p_ * leave_ / (1.0 - p_))),
        good_(static_cast<size_t>(n_max) + 2, 0.0),
        bad_(good_.size(), 0.0) {
    good_[0] = 1.0 - p_;
    bad_[1] = p_;
  }

  // P(X = x) for x = 0 ... n, n the packets stepped through (at least 1).
  std::vector<double> Distribution(int n) const {
    std::vector<double> d(static_cast<size_t>(n) + 1, 0.0);
    for (size_t x = 0; x < d.size(); ++x) d[x] = good_[x] + bad_[x];
    return d;
  }

  // One packet more, from n packets.
  void Step(int n) {
    std::vector<double> g(good_.size(), 0.0), b(good_.size(), 0.0);
    for (int x = 0; x <= n; ++x) {
      const size_t i = static_cast<size_t>(x);
      g[i] += good_[i] * (1.0 - enter_) + bad_[i] * leave_;
      b[i + 1] += good_[i] * enter_ + bad_[i] * (1.0 - leave_);
    }
    good_.swap(g);
    bad_.swap(b);
  }

 private:
  double p_, leave_, enter_;
  std::vector<double> good_, bad_;
};

}  // namespace

std::vector<std::vector<double>> LossCountDistributions(const ChannelEstimate& c, int n_max) {
  std::vector<std::vector<double>> out(static_cast<size_t>(std::max(n_max, 0)) + 1);
  out[0] = {1.0};
  if (n_max < 1) return out;
  LossChain chain(c, n_max);
  for (int n = 1; n <= n_max; ++n) {
    out[static_cast<size_t>(n)] = chain.Distribution(n);
    if (n < n_max) chain.Step(n);
  }
  return out;
}

std::vector<double> LossCountDistribution(const ChannelEstimate& c, int n) {
  if (n < 1) return {1.0};
  LossChain chain(c, n);
  for (int i = 1; i < n; ++i) chain.Step(i);
  return chain.Distribution(n);
}

}  // namespace repair
}  // namespace tevrtp
