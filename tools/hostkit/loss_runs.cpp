/*
 * Counts the gaps in arriving sequence numbers and hands the totals over per interval.
 */
#include "loss_runs.h"

namespace hostkit {

void LossRunCounter::OnPacket(uint16_t seq) {
  if (!started_) {
    started_ = true;
    highest_ = seq;
    return;
  }
  // The signed 16-bit difference survives wraparound: from 65534 to 1 is a step of 3, so two lost.
  const int step = static_cast<int16_t>(seq - highest_);
  if (step <= 0) return;
  if (step > 1) {
    interval_.lost += static_cast<uint32_t>(step - 1);
    interval_.runs += 1;
  }
  highest_ = seq;
}

LossRuns LossRunCounter::Take() {
  const LossRuns out = interval_;
  interval_ = LossRuns{};
  return out;
}

}  // namespace hostkit
