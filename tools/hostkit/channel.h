// The simulated network: per-packet loss (independent, or Gilbert-Elliott
// bursts), a fixed one-way delay, uniform jitter and occasional extra
// holding that reorders packets. Times are integer microseconds so that a
// run does not depend on floating-point rounding of a clock.
#ifndef TEVRTP_HOSTKIT_CHANNEL_H
#define TEVRTP_HOSTKIT_CHANNEL_H

#include <cstdint>
#include <string>

#include "prng.h"

namespace hostkit {

struct ChannelConfig {
  double loss = 0.0;       // average loss probability, 0 <= loss < 1
  double burst = 0.0;      // mean burst length in packets; 0 = independent losses
  double reorder = 0.0;    // probability that a packet is held back
  double jitter_ms = 0.0;  // arrival delay varies uniformly in [0, jitter)
  double delay_ms = 20.0;  // one-way base delay
  double reorder_hold_ms = 10.0;  // upper bound of the extra hold of a reordered packet
};

// Checks the combination; false with a message (for instance a mean burst
// length too short for the loss rate: the bad state must be entered with a
// probability of at most 1).
bool ValidateChannel(const ChannelConfig& config, std::string& error);

// Two-state loss model. Good state: no loss; bad state: every packet lost.
// Leaving the bad state has probability 1/L, so bursts last L packets on
// average; entering it has probability p / (L (1 - p)), so the long-run
// share of lost packets is p.
class GilbertElliott {
 public:
  GilbertElliott(double loss, double burst);
  bool NextLost(Prng& rng);
  // The state `steps` transitions on (one draw whatever the count): a path
  // whose loss state moves on while the flow sends nothing.
  bool NextLostAfter(Prng& rng, int64_t steps);

 private:
  double enter_bad_;
  double leave_bad_;
  bool bad_ = false;
};

struct Transit {
  bool lost = false;
  int64_t arrival_us = 0;
};

class Channel {
 public:
  // step_us 0: the burst state moves one step per packet, for a flow that
  // fills the path. step_us > 0: it moves one step per step_us of time (at
  // least one per packet), for a sparse flow such as RTCP on a path whose
  // bursts are counted in the packets of a busier flow; a packet sent long
  // after a lost one then no longer shares its burst.
  Channel(const ChannelConfig& config, uint64_t seed, int64_t step_us = 0);
  // One packet sent at send_us. Every call draws the same number of
  // random values, so one packet's fate does not shift another's.
  Transit Send(int64_t send_us);

 private:
  int64_t StepsSinceLast(int64_t send_us);

  ChannelConfig config_;
  Prng rng_;
  GilbertElliott bursts_;
  int64_t step_us_;
  bool sent_before_ = false;
  int64_t last_send_us_ = 0;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_CHANNEL_H
