// The loss model the FEC choice is made with: a stationary Gilbert-Elliott
// channel of a long-run loss share and a mean loss run, and the
// distribution of losses it gives over n consecutive packets.
#ifndef TEVRTP_REPAIR_LOSS_COUNT_MODEL_H
#define TEVRTP_REPAIR_LOSS_COUNT_MODEL_H

#include <vector>

namespace tevrtp {
namespace repair {

struct ChannelEstimate {
  double loss = 0;   // long-run share of lost packets, 0 ... 1
  double burst = 1;  // mean loss run, packets (>= 1)
};

// P(X = x) for x = 0 ... n losses among n consecutive packets of a
// stationary Gilbert-Elliott channel, for every n from 0 to n_max.
std::vector<std::vector<double>> LossCountDistributions(const ChannelEstimate& c, int n_max);

// The same for n alone (row n of LossCountDistributions, figure for
// figure), in memory of n rather than n squared.
std::vector<double> LossCountDistribution(const ChannelEstimate& c, int n);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_LOSS_COUNT_MODEL_H
