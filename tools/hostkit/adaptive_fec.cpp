#include "adaptive_fec.h"

#include <algorithm>

namespace hostkit {

void AdaptiveFec::AfterRtcp(const FeedbackReader& reader, int64_t now_ms, MediaSender& sender) {
  const int64_t reports = reader.figures().reports_received.value_or(0);
  if (reports <= reports_seen_) return;
  reports_seen_ = reports;
  const LossRuns runs = reader.has_loss_runs() ? reader.loss_runs() : LossRuns{};
  estimator_.OnReport(reader.figures().fraction_lost.value_or(0), runs.lost, runs.runs);
  Choose(now_ms, sender);
}

void AdaptiveFec::Choose(int64_t now_ms, MediaSender& sender) {
  const ChannelEstimate& c = estimator_.estimate();
  const FecChoiceModel choice = ChooseFec(c, limits_);
  const FecScheme fec = choice.m == 0 ? FecScheme{} : FecScheme{FecScheme::Kind::kRs, choice.k, choice.m, true};
  sender.SetNextBlock(fec, choice.span);
  choices_.push_back(FecChoice{now_ms, choice.k, choice.m, choice.span, c.loss, c.burst});
}

double PacketsPerFrame(const std::vector<Bytes>& nals, size_t frames, size_t mtu) {
  if (frames == 0 || mtu == 0) return 1;
  double bytes = 0;
  for (const Bytes& n : nals) bytes += static_cast<double>(n.size());
  return std::max(1.0, bytes / static_cast<double>(mtu) / static_cast<double>(frames));
}

}  // namespace hostkit
