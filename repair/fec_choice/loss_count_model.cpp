#include "loss_count_model.h"

#include <algorithm>

namespace tevrtp {
namespace repair {

std::vector<std::vector<double>> LossCountDistributions(const ChannelEstimate& c, int n_max) {
  const double p = std::clamp(c.loss, 0.0, 0.999);
  const double leave = 1.0 / std::max(1.0, c.burst);
  const double enter = p >= 1.0 ? 1.0 : std::min(1.0, p * leave / (1.0 - p));
  // good[x], bad[x]: probability of x losses so far and the state of the
  // last packet; the first packet's state is the stationary one.
  std::vector<double> good(static_cast<size_t>(n_max) + 2, 0.0), bad(good.size(), 0.0);
  std::vector<std::vector<double>> out(static_cast<size_t>(n_max) + 1);
  out[0] = {1.0};
  if (n_max < 1) return out;
  good[0] = 1.0 - p;
  bad[1] = p;
  for (int n = 1; n <= n_max; ++n) {
    std::vector<double>& d = out[static_cast<size_t>(n)];
    d.assign(static_cast<size_t>(n) + 1, 0.0);
    for (int x = 0; x <= n; ++x) d[static_cast<size_t>(x)] = good[static_cast<size_t>(x)] + bad[static_cast<size_t>(x)];
    if (n == n_max) break;
    std::vector<double> g(good.size(), 0.0), b(good.size(), 0.0);
    for (int x = 0; x <= n; ++x) {
      const size_t i = static_cast<size_t>(x);
      g[i] += good[i] * (1.0 - enter) + bad[i] * leave;
      b[i + 1] += good[i] * enter + bad[i] * (1.0 - leave);
    }
    good.swap(g);
    bad.swap(b);
  }
  return out;
}

}  // namespace repair
}  // namespace tevrtp
