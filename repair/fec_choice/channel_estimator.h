// What the sender of adaptive FEC believes about the channel, from the
// receiver's reports: the packets each report covers, those lost and the
// runs they formed. Reports are pooled, so that a second of a few loss runs
// does not swing the choice, and older ones count for less as time passes,
// so that a channel that changes is followed. A report that the pooled
// figures cannot explain (far more loss runs than they predict) starts the
// pool again from that report.
//
// The pool is small evidence at first, and the residual loss of a block
// grows faster than the loss itself, so the choice is made for the spread
// of channels the evidence allows, not for its mean alone.
#ifndef TEVRTP_REPAIR_CHANNEL_ESTIMATOR_H
#define TEVRTP_REPAIR_CHANNEL_ESTIMATOR_H

#include <vector>

#include "fec_chooser.h"

namespace tevrtp {
namespace repair {

// One report's interval, as the receiver counted it.
struct LossInterval {
  double packets = 0;     // media packets expected
  double lost = 0;
  double runs = 0;        // runs of consecutive losses
  double elapsed_ms = 0;  // since the report before
};

// Evidence the prior counts for, in loss runs: enough to choose before any
// report, little enough that the first report outweighs it.
constexpr double kPriorRuns = 2.0;
// Time over which a report's weight halves.
constexpr double kEvidenceHalfLifeMs = 5000.0;

class ChannelEstimator {
 public:
  explicit ChannelEstimator(const ChannelEstimate& prior);
  void OnReport(const LossInterval& interval);

  // Pooled loss and mean loss run.
  ChannelEstimate estimate() const;
  // Channels weighted by how well the evidence allows them (weights sum
  // to 1): a three-point rule over the rate at which loss runs start and
  // over their mean length, each spread by its standard error.
  std::vector<WeightedChannel> Spread() const;

 private:
  void Restart();

  ChannelEstimate prior_;
  double packets_ = 0;
  double lost_ = 0;
  double runs_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_CHANNEL_ESTIMATOR_H
