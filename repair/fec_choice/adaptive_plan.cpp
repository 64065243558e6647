#include "adaptive_plan.h"

#include "repair_caps.h"

namespace tevrtp {
namespace repair {

AdaptivePlan::AdaptivePlan(const ChooserLimits& limits) : limits_(limits), estimator_(kPriorChannel) { Choose(0); }

bool AdaptivePlan::AfterRtcp(const ReportSeen& seen, std::int64_t now_ms, std::int64_t media_sent) {
  if (seen.reports <= reports_seen_) return false;
  reports_seen_ = seen.reports;
  estimator_.OnReport(Interval(seen, now_ms, media_sent));
  last_report_ms_ = now_ms;
  media_sent_at_report_ = media_sent;
  Choose(now_ms);
  return true;
}

// The packets a report covers follow from its loss and fraction lost
// (both over the same interval, even when reports before it were lost on
// the way). With nothing lost, what was sent since the last report stands
// in for them. A receiver that sends no loss runs (any peer but ours)
// still gives the fraction lost; its runs are taken to be as long as the
// estimate holds them.
LossInterval AdaptivePlan::Interval(const ReportSeen& seen, std::int64_t now_ms, std::int64_t media_sent) const {
  const double fraction = seen.fraction_lost;
  LossInterval in;
  in.packets = static_cast<double>(media_sent - media_sent_at_report_);
  in.elapsed_ms = static_cast<double>(now_ms - last_report_ms_);
  if (!seen.has_loss_runs) {
    in.lost = fraction * in.packets;
    in.runs = in.lost / estimator_.estimate().burst;
    return in;
  }
  in.lost = seen.loss_runs.lost;
  in.runs = seen.loss_runs.runs;
  if (fraction > 0 && seen.loss_runs.lost > 0) in.packets = seen.loss_runs.lost / fraction;
  return in;
}

void AdaptivePlan::Choose(std::int64_t now_ms) {
  const ChannelEstimate c = estimator_.estimate();
  // Resends answer the losses that happen, so a channel worse than the
  // estimate costs more resends rather than more residual loss; without
  // them the parity alone must cover the channels the evidence allows.
  const FecChoiceModel choice = limits_.nack ? ChooseFec(c, limits_) : ChooseFec(estimator_.Spread(), limits_);
  current_ = FecChoice{now_ms, choice.m == 0 ? 0 : choice.k, choice.m, choice.span, c.loss, c.burst};
  if (choices_.size() >= kMaxFecChoices) choices_.pop_front();
  choices_.push_back(current_);
  made_ += 1;
}

}  // namespace repair
}  // namespace tevrtp
