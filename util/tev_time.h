// _time_t: wall-clock time value. The first call of now() fixes a base from
// the system clock; later calls add the millisecond tick counter's progress,
// so the value never steps when the system time is changed.
#ifndef TEVRTP_TEV_TIME_H
#define TEVRTP_TEV_TIME_H

#include <cstdint>

class _time_t {
 public:
  _time_t() = default;
  _time_t(const _time_t&) = default;
  _time_t& operator=(const _time_t&) = default;
  _time_t(std::int32_t seconds, std::uint32_t microseconds)
      : seconds_(seconds), microseconds_(microseconds) {}
  virtual ~_time_t() = default;

  static _time_t now();

  std::int32_t seconds() const { return seconds_; }
  std::uint32_t microseconds() const { return microseconds_; }
  // The microseconds as a 32-bit NTP fraction of a second (x 2^32 / 10^6).
  std::uint32_t ntp_fraction() const {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(microseconds_) << 32) / 1000000u);
  }

 private:
  std::int32_t seconds_ = 0;
  std::uint32_t microseconds_ = 0;
};

namespace tevrtp {
// Forgets the clock base so that the next now() reads the system time again.
// For tests that inject a clock source; never called by the library.
void ResetClockBaseForTesting();
}  // namespace tevrtp

#endif  // TEVRTP_TEV_TIME_H
