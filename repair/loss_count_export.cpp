// The exported form of the loss model the FEC choice uses, so that a host
// weighs a code by the same figures as the plans.
#include <algorithm>
#include <cmath>
#include <vector>

#include "boundary_guard.h"
#include "loss_count_model.h"
#include "tev_repair.h"

namespace {

// A channel exists for the arguments: runs of the mean length can make up
// the loss share (past that the chain would have to enter its lossy state
// more often than every packet).
bool ChannelExists(double loss, double mean_burst) {
  return loss >= 0.0 && loss < 1.0 && mean_burst >= 1.0 && std::isfinite(mean_burst) &&
         loss / (1.0 - loss) / mean_burst <= 1.0;
}

bool ModelArguments(double loss, double mean_burst, int packets, const double* out, int out_count) {
  return ChannelExists(loss, mean_burst) && packets >= 0 && packets <= TEV_REPAIR_LOSS_COUNT_MAX_PACKETS &&
         out != nullptr && out_count >= packets + 1;
}

}  // namespace

int TevRepairLossCountDistribution(double loss, double mean_burst, int packets, double* out, int out_count) {
  return tevrtp::GuardedCall("TevRepairLossCountDistribution", -1, [&] {
    if (!ModelArguments(loss, mean_burst, packets, out, out_count)) return -1;
    const std::vector<double> d =
        tevrtp::repair::LossCountDistribution(tevrtp::repair::ChannelEstimate{loss, mean_burst}, packets);
    std::copy(d.begin(), d.end(), out);
    return 0;
  });
}
