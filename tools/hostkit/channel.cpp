/*
 * Simulates a network path packet by packet. Channel::Send takes its random draws, moves the burst
 * state on by the steps StepsSinceLast counts, and turns the results into a loss flag and an
 * arrival time. The burst state and last send time carry over between calls, so packets should be
 * sent in time order.
 */
#include "channel.h"

#include <algorithm>
#include <cmath>

namespace hostkit {

bool ValidateChannel(const ChannelConfig& c, std::string& error) {
  // The quotient is the chance of entering the bad state. A loss of 0.75 gives 3 / L, so L must be
  // at least 3.
  if (c.burst > 0.0 && c.loss > 0.0 && c.loss / (1.0 - c.loss) / c.burst > 1.0) {
    error = "--burst L with --loss P needs L >= P / (1 - P) so that bursts of mean length L can "
            "make up an average loss of P";
    return false;
  }
  return true;
}

GilbertElliott::GilbertElliott(double loss, double burst)
    : enter_bad_(burst > 0.0 && loss < 1.0 ? loss / (burst * (1.0 - loss)) : 0.0),
      leave_bad_(burst > 0.0 ? 1.0 / burst : 1.0) {}

bool GilbertElliott::NextLost(Prng& rng) {
  const double u = rng.Uniform01();
  // The state moves before the packet is judged, so even the first packet can be lost.
  bad_ = bad_ ? !(u < leave_bad_) : u < enter_bad_;
  return bad_;
}

// After n steps of the two-state chain with r = 1 - enter - leave, the bad
// state is held with probability pi + (1 - pi) r^n from bad and pi (1 - r^n)
// from good, pi = enter / (enter + leave) being its long-run share.
bool GilbertElliott::NextLostAfter(Prng& rng, int64_t steps) {
  if (steps <= 1) return NextLost(rng);
  const double pi = enter_bad_ / (enter_bad_ + leave_bad_);
  const double decay = std::pow(1.0 - enter_bad_ - leave_bad_, static_cast<double>(steps));
  const double to_bad = bad_ ? pi + (1.0 - pi) * decay : pi * (1.0 - decay);
  bad_ = rng.Uniform01() < to_bad;
  return bad_;
}

Channel::Channel(const ChannelConfig& config, uint64_t seed, int64_t step_us)
    : config_(config), rng_(seed), bursts_(config.loss, config.burst), step_us_(step_us) {}

int64_t Channel::StepsSinceLast(int64_t send_us) {
  // The first packet has no predecessor and counts as one step. With step_us 20000, a gap of 50000
  // gives 2 steps, the remainder being dropped.
  const int64_t elapsed = sent_before_ ? send_us - last_send_us_ : 0;
  sent_before_ = true;
  last_send_us_ = send_us;
  if (step_us_ <= 0) return 1;
  return std::max<int64_t>(1, elapsed / step_us_);
}

Transit Channel::Send(int64_t send_us) {
  // Both loss models and the hold are drawn even when the configuration ignores them; drawing only
  // on demand would shift the random sequence for later packets.
  const double loss_draw = rng_.Uniform01();
  const bool burst_lost = bursts_.NextLostAfter(rng_, StepsSinceLast(send_us));
  const double jitter_draw = rng_.Uniform01();
  const bool held = rng_.Chance(config_.reorder);
  const double hold_draw = rng_.Uniform01();

  Transit t;
  t.lost = config_.burst > 0.0 ? burst_lost : loss_draw < config_.loss;
  double delay_ms = config_.delay_ms + jitter_draw * config_.jitter_ms;
  // A held packet waits between half and all of reorder_hold_ms, 5 to 10 ms by default. It changes
  // places only if a later packet arrives within that time.
  if (held) delay_ms += (0.5 + hold_draw * 0.5) * config_.reorder_hold_ms;
  t.arrival_us = send_us + static_cast<int64_t>(std::llround(delay_ms * 1000.0));
  return t;
}

}  // namespace hostkit
