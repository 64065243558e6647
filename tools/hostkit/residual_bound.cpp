#include "residual_bound.h"

#include <cmath>

namespace hostkit {

bool BlockRebuildable(const FecScheme& fec, const BlockLosses& b) {
  switch (fec.kind) {
    case FecScheme::Kind::kRs:
      return b.media_lost + b.fec_lost <= b.fec;
    case FecScheme::Kind::kXor:
      return b.media_lost == 0 || (b.media_lost == 1 && b.fec_lost == 0 && b.fec > 0);
    case FecScheme::Kind::kNone:
      break;
  }
  return b.media_lost == 0;
}

int64_t BoundResidual(const FecScheme& fec, const std::vector<BlockLosses>& blocks) {
  int64_t residual = 0;
  for (const BlockLosses& b : blocks) {
    if (!BlockRebuildable(fec, b)) residual += b.media_lost;
  }
  return residual;
}

int64_t SinkBoundResidual(const std::vector<MediaFate>& packets) {
  int64_t residual = 0;
  bool in_unit = false;
  uint32_t unit = 0;
  bool gap = false;  // an earlier fragment of the current unit is gone for good
  for (const MediaFate& p : packets) {
    if (!p.fragment || !in_unit || p.unit != unit) {
      gap = false;
      in_unit = p.fragment;
      unit = p.unit;
    }
    const bool present = !p.lost || p.rebuildable;
    if (p.lost && (!present || (p.fragment && gap))) residual += 1;
    if (p.fragment && !present) gap = true;
  }
  return residual;
}

double AnalyticResidual(int k, int m, double p) {
  if (m <= 0) return p;
  const int others = k + m - 1;
  // P(at least m losses among the others), summed with binomial terms built
  // in log space so that large blocks do not overflow.
  double tail = 0.0;
  for (int i = m; i <= others; ++i) {
    const double log_c = std::lgamma(others + 1.0) - std::lgamma(i + 1.0) - std::lgamma(others - i + 1.0);
    const double log_term = log_c + (p > 0 ? i * std::log(p) : (i == 0 ? 0 : -INFINITY)) +
                            (p < 1 ? (others - i) * std::log1p(-p) : (others == i ? 0 : -INFINITY));
    tail += std::exp(log_term);
  }
  return p * tail;
}

}  // namespace hostkit
