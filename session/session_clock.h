// The session's own count of milliseconds, advanced by the host's arrival
// times but never moved back: a step back of the host's clock (or one
// forward by more than 2^31, which is the same step on a 32-bit clock)
// counts as no time, and the count goes on from where it was. Frame ages
// are measured on this count, so every frame leaves once the lifetime has
// passed on it, whatever times the host passed in between; on the host's
// 32-bit clock a frame made at a far time would never age again.
//
// The count starts at the host's first time, so that on a clock that only
// goes forward its low 32 bits are the host's times.
#ifndef TEVRTP_SESSION_SESSION_CLOCK_H
#define TEVRTP_SESSION_SESSION_CLOCK_H

#include <cstdint>

namespace tevrtp {

// Milliseconds from then to now on the host's 32-bit clock. A difference
// above 2^31 means that the clock stepped back, so none has elapsed: a
// clock that steps back 1 ms must not make every stored frame look ancient.
inline unsigned int ElapsedMs(unsigned int now, unsigned int then) {
  const unsigned int d = now - then;
  return d > 0x80000000u ? 0u : d;
}

class SessionClock {
 public:
  // The count at the host's time hostMs; the same time again leaves it.
  std::uint64_t Advance(unsigned int hostMs) {
    if (!started_) {
      started_ = true;
      count_ = hostMs;
    } else {
      count_ += ElapsedMs(hostMs, lastHostMs_);
    }
    lastHostMs_ = hostMs;
    return count_;
  }
  std::uint64_t Now() const { return count_; }

 private:
  std::uint64_t count_ = 0;
  unsigned int lastHostMs_ = 0;
  bool started_ = false;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SESSION_CLOCK_H
