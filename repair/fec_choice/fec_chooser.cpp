#include "fec_chooser.h"

#include <algorithm>
#include <cmath>

namespace tevrtp {
namespace repair {
namespace {

constexpr int kMaxBlock = 256;       // k + m code positions in GF(2^8)
constexpr double kMarginMs = 10.0;   // as the receiver keeps before a deadline

// E[(X - m)+] and E[X 1(X > m)] over one distribution.
struct Tail {
  double excess = 0;  // packets beyond what m parity packets make up
  double lost = 0;    // all losses of blocks that cannot be rebuilt
};

Tail TailOf(const std::vector<double>& dist, int m) {
  Tail t;
  for (size_t x = static_cast<size_t>(m) + 1; x < dist.size(); ++x) {
    t.excess += dist[x] * static_cast<double>(x - static_cast<size_t>(m));
    t.lost += dist[x] * static_cast<double>(x);
  }
  return t;
}

// One block of k media and m parity packets. Without FEC (m = 0) losses
// are independent of a block and are seen at once.
FecChoiceModel Evaluate(const std::vector<double>& dist, const ChannelEstimate& c, const ChooserLimits& limits,
                        int k, int m, int span) {
  const int n = k + m;
  const Tail t = TailOf(dist, m);
  FecChoiceModel r{m == 0 ? 0 : k, m, span, 0, 0};
  // Media losses of an unrebuildable block, spread over its n positions.
  const double fec_residual = m == 0 ? c.loss : t.lost / n;
  r.overhead = static_cast<double>(m) / k;
  r.residual = fec_residual;
  if (!limits.nack) return r;
  const int chances = ResendChances(limits, m == 0 ? 1 : span);
  // A resend fails when the NACK or the RTX packet is lost.
  const double fail = 1.0 - (1.0 - c.loss) * (1.0 - c.loss);
  r.residual = fec_residual * std::pow(fail, chances);
  const double asked = m == 0 ? c.loss : t.excess / k;
  r.overhead += chances > 0 ? asked / (1.0 - fail) : 0.0;
  return r;
}

// One block over every channel, weighted; dists[i][n] is channel i's loss
// count over n packets (not needed without FEC).
FecChoiceModel Average(const std::vector<WeightedChannel>& channels,
                       const std::vector<std::vector<std::vector<double>>>& dists, const ChooserLimits& limits, int k,
                       int m, int span) {
  FecChoiceModel sum{m == 0 ? 0 : k, m, span, 0, 0};
  const std::vector<double> none{1.0};
  for (size_t i = 0; i < channels.size(); ++i) {
    const std::vector<double>& d = m == 0 ? none : dists[i][static_cast<size_t>(k + m)];
    const FecChoiceModel r = Evaluate(d, channels[i].channel, limits, k, m, span);
    sum.residual += channels[i].weight * r.residual;
    sum.overhead += channels[i].weight * r.overhead;
  }
  return sum;
}

bool Better(const FecChoiceModel& a, const FecChoiceModel& b, double target) {
  const bool a_ok = a.residual <= target, b_ok = b.residual <= target;
  if (a_ok != b_ok) return a_ok;
  if (a_ok) return a.overhead < b.overhead - 1e-12 || (std::fabs(a.overhead - b.overhead) <= 1e-12 && a.span < b.span);
  return a.residual < b.residual - 1e-15 || (std::fabs(a.residual - b.residual) <= 1e-15 && a.overhead < b.overhead);
}

}  // namespace

int ResendChances(const ChooserLimits& l, int span) {
  const double rtt = 2 * l.delay_ms;
  const double known = (span - 1) * l.interval_ms + l.delay_ms;
  const double room = l.latency_ms - known - kMarginMs;
  if (room < rtt + kMarginMs) return 0;
  return std::min(3, static_cast<int>(room / (rtt + kMarginMs)));
}

FecChoiceModel ChooseFec(const std::vector<WeightedChannel>& channels, const ChooserLimits& limits) {
  const int max_span = std::max(1, limits.max_span);
  auto block_of = [&limits](int span) {
    return std::clamp(static_cast<int>(std::lround(limits.packets_per_frame * span)), 1, kMaxBlock / 2);
  };
  // One set of distributions serves every span: they cover each length up
  // to the longest block with as much parity as media.
  std::vector<std::vector<std::vector<double>>> dists;
  for (const WeightedChannel& w : channels) dists.push_back(LossCountDistributions(w.channel, 2 * block_of(max_span)));
  FecChoiceModel best = Average(channels, {}, limits, 1, 0, 1);
  int previous_k = 0;
  for (int span = 1; span <= max_span; ++span) {
    const int k = block_of(span);
    if (k == previous_k) continue;  // the same block over more frames: never better
    previous_k = k;
    for (int m = 1; m <= std::min(k, kMaxBlock - k); ++m) {
      const FecChoiceModel r = Average(channels, dists, limits, k, m, span);
      if (r.overhead > limits.max_overhead) break;  // more parity only costs more
      if (Better(r, best, limits.target)) best = r;
      if (r.residual <= limits.target) break;  // more parity only costs more
    }
  }
  return best;
}

FecChoiceModel ChooseFec(const ChannelEstimate& c, const ChooserLimits& limits) {
  return ChooseFec(std::vector<WeightedChannel>{WeightedChannel{c, 1.0}}, limits);
}

}  // namespace repair
}  // namespace tevrtp
