// The sender's loop of --fec rs:auto: each reception report that arrives
// updates the channel estimate, and the choice it leads to applies to the
// blocks that open from then on. The choices are kept for the report.
#ifndef TEVRTP_HOSTKIT_ADAPTIVE_FEC_H
#define TEVRTP_HOSTKIT_ADAPTIVE_FEC_H

#include <cstdint>
#include <vector>

#include "channel_estimator.h"
#include "fec_chooser.h"
#include "media_sender.h"
#include "report.h"
#include "rtcp_feedback.h"

namespace hostkit {

// What rs:auto assumes until the first report: a moderate, bursty channel.
constexpr ChannelEstimate kPriorChannel{0.05, 2.0};

class AdaptiveFec {
 public:
  explicit AdaptiveFec(const ChooserLimits& limits) : limits_(limits), estimator_(kPriorChannel) {}

  // The first choice, before anything is known.
  void Start(MediaSender& sender) { Choose(0, sender); }
  // After reader has read RTCP at now_ms: a new report leads to a new choice.
  void AfterRtcp(const FeedbackReader& reader, int64_t now_ms, MediaSender& sender);

  const std::vector<FecChoice>& choices() const { return choices_; }

 private:
  void Choose(int64_t now_ms, MediaSender& sender);
  LossInterval Interval(const FeedbackReader& reader, int64_t now_ms, const MediaSender& sender) const;

  ChooserLimits limits_;
  ChannelEstimator estimator_;
  int64_t reports_seen_ = 0;
  int64_t last_report_ms_ = 0;
  int64_t media_sent_at_report_ = 0;
  std::vector<FecChoice> choices_;
};

// Media packets per frame an input will take, as the sender packetizes it:
// small units share a STAP-A, and a large one is cut into equal fragments,
// so this is more than its bytes over the MTU.
double PacketsPerFrame(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units, size_t mtu);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_ADAPTIVE_FEC_H
