/*
 * Derives wall-clock times from one reading of the system clock plus the tick counter's progress.
 * The first now() sets the shared base under the lock; each call copies the base there and
 * calculates outside it.
 */
#include "tev_time.h"

#include <mutex>

#include "platform.h"

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

struct ClockBase {
  std::int32_t seconds = 0;
  std::uint32_t microseconds = 0;
  std::uint32_t tick = 0;
};

// The base is written once; the lock makes a race on the first call safe.
std::mutex g_base_lock;
ClockBase g_base;
bool g_base_set = false;

void SetBase() {
  std::uint64_t since_1970 = tevrtp::platform::SystemTimeAsFileTime() - kUnixEpochAsFileTime;
  g_base.seconds = static_cast<std::int32_t>(since_1970 / 10000000u);
  g_base.microseconds = static_cast<std::uint32_t>((since_1970 % 10000000u) / 10u);
  g_base.tick = tevrtp::platform::TickCountMs();
}

}  // namespace

_time_t _time_t::now() {
  ClockBase base;
  {
    std::lock_guard<std::mutex> lock(g_base_lock);
    if (!g_base_set) {
      SetBase();
      g_base_set = true;
    }
    base = g_base;
  }
  // Unsigned subtraction stays right when the counter wraps once: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  std::uint32_t elapsed_ms = tevrtp::platform::TickCountMs() - base.tick;
  // Full seconds carry over: 900000 us plus 200 ms is 1100000, one second and 100000 us.
  std::uint64_t total = base.microseconds + static_cast<std::uint64_t>(elapsed_ms) * 1000u;
  return _time_t(static_cast<std::int32_t>(base.seconds + static_cast<std::int64_t>(total / 1000000u)),
                 static_cast<std::uint32_t>(total % 1000000u));
}

namespace tevrtp {
void ResetClockBaseForTesting() {
  std::lock_guard<std::mutex> lock(g_base_lock);
  g_base_set = false;
}
}  // namespace tevrtp
