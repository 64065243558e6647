#include "adaptive_fec.h"

#include <algorithm>

namespace hostkit {

void AdaptiveFec::AfterRtcp(const FeedbackReader& reader, int64_t now_ms, MediaSender& sender) {
  const int64_t reports = reader.figures().reports_received.value_or(0);
  if (reports <= reports_seen_) return;
  reports_seen_ = reports;
  estimator_.OnReport(Interval(reader, now_ms, sender));
  last_report_ms_ = now_ms;
  media_sent_at_report_ = sender.totals().media_packets;
  Choose(now_ms, sender);
}

// The packets a report covers follow from its loss and fraction lost
// (both over the same interval, even when reports before it were lost on
// the way). With nothing lost, what was sent since the last report stands
// in for them. A receiver that sends no loss runs (any peer but ours)
// still gives the fraction lost; its runs are taken to be as long as the
// estimate holds them.
LossInterval AdaptiveFec::Interval(const FeedbackReader& reader, int64_t now_ms, const MediaSender& sender) const {
  const double fraction = reader.figures().fraction_lost.value_or(0);
  LossInterval in;
  in.packets = static_cast<double>(sender.totals().media_packets - media_sent_at_report_);
  in.elapsed_ms = static_cast<double>(now_ms - last_report_ms_);
  if (!reader.has_loss_runs()) {
    in.lost = fraction * in.packets;
    in.runs = in.lost / estimator_.estimate().burst;
    return in;
  }
  const LossRuns runs = reader.loss_runs();
  in.lost = runs.lost;
  in.runs = runs.runs;
  if (fraction > 0 && runs.lost > 0) in.packets = runs.lost / fraction;
  return in;
}

void AdaptiveFec::Choose(int64_t now_ms, MediaSender& sender) {
  const ChannelEstimate c = estimator_.estimate();
  // Resends answer the losses that happen, so a channel worse than the
  // estimate costs more resends rather than more residual loss; without
  // them the parity alone must cover the channels the evidence allows.
  const FecChoiceModel choice = limits_.nack ? ChooseFec(c, limits_) : ChooseFec(estimator_.Spread(), limits_);
  const FecScheme fec = choice.m == 0 ? FecScheme{} : FecScheme{FecScheme::Kind::kRs, choice.k, choice.m, true};
  sender.SetNextBlock(fec, choice.span);
  choices_.push_back(FecChoice{now_ms, choice.k, choice.m, choice.span, c.loss, c.burst});
}

double PacketsPerFrame(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units, size_t mtu) {
  if (units.empty() || mtu == 0) return 1;
  size_t packets = 0;
  for (const AccessUnit& au : units) {
    std::vector<size_t> sizes;
    for (size_t i = au.first; i < au.first + au.count && i < nals.size(); ++i) sizes.push_back(nals[i].size());
    packets += PlannedPacketCount(PlanAccessUnit(sizes, mtu));
  }
  return std::max(1.0, static_cast<double>(packets) / static_cast<double>(units.size()));
}

}  // namespace hostkit
