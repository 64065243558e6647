// The sender's loop of adaptive FEC: each reception report that arrives
// updates the channel estimate, and the choice it leads to applies to the
// blocks that open from then on. The choices are kept, oldest giving way
// at kMaxFecChoices, for the host to read back.
#ifndef TEVRTP_REPAIR_ADAPTIVE_PLAN_H
#define TEVRTP_REPAIR_ADAPTIVE_PLAN_H

#include <cstdint>
#include <deque>

#include "channel_estimator.h"
#include "fec_chooser.h"
#include "feedback_reader.h"

namespace tevrtp {
namespace repair {

// What the sender assumes until the first report: a moderate, bursty channel.
constexpr ChannelEstimate kPriorChannel{0.05, 2.0};

struct FecChoice {
  std::int64_t at_ms = 0;  // on the host's clock; 0 for the first, before any report
  int k = 0;               // 0 with m = 0: no FEC
  int m = 0;
  int span = 1;            // frames a block may run over
  double loss = 0;         // the estimate it was made for
  double burst = 1;
};

class AdaptivePlan {
 public:
  // Makes the first choice, before anything is known.
  explicit AdaptivePlan(const ChooserLimits& limits);

  // After a compound packet was read at now_ms: a new report (seen.reports
  // grew) leads to a new choice; media_sent counts the media packets sent
  // so far. True when a choice was made.
  bool AfterRtcp(const ReportSeen& seen, std::int64_t now_ms, std::int64_t media_sent);

  const FecChoice& current() const { return current_; }
  const std::deque<FecChoice>& choices() const { return choices_; }
  std::int64_t made() const { return made_; }  // choices made, kept or not

 private:
  void Choose(std::int64_t now_ms);
  LossInterval Interval(const ReportSeen& seen, std::int64_t now_ms, std::int64_t media_sent) const;

  ChooserLimits limits_;
  ChannelEstimator estimator_;
  std::int64_t reports_seen_ = 0;
  std::int64_t last_report_ms_ = 0;
  std::int64_t media_sent_at_report_ = 0;
  FecChoice current_;
  std::deque<FecChoice> choices_;
  std::int64_t made_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_ADAPTIVE_PLAN_H
