// The receiver's count of loss runs: each jump in the media sequence opens
// a run of as many lost packets as it skips. Over a report interval, lost /
// runs estimates the channel's mean burst length, which fraction lost alone
// cannot tell. A late packet that fills part of a run is not taken back:
// the figure is an estimate, and reordering is rare next to loss.
#ifndef TEVRTP_HOSTKIT_LOSS_RUNS_H
#define TEVRTP_HOSTKIT_LOSS_RUNS_H

#include <cstdint>

#include "rtcp_feedback.h"

namespace hostkit {

class LossRunCounter {
 public:
  void OnPacket(uint16_t seq);
  // The runs since the last call.
  LossRuns Take();

 private:
  bool started_ = false;
  uint16_t highest_ = 0;
  LossRuns interval_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_LOSS_RUNS_H
