// The expiry shortcut against the rule it stands for: some frame is old
// enough exactly when now - createTime > limit for one of them, on unsigned
// 32-bit values, also across the wrap of the host's clock and when the
// clock steps back.
#include "frame_ages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

bool AnyOlder(const std::vector<unsigned int>& times, unsigned int now, unsigned int limit) {
  for (unsigned int t : times) {
    if (now - t > limit) return true;
  }
  return false;
}

TEST(FrameAgesTest, AnswersAsAScanOfEveryFrame) {
  std::mt19937 rng(11);
  constexpr unsigned int kLimit = 5000;
  for (unsigned int origin : {0u, 3000u, 0xFFFFE000u, 0x80000000u}) {
    tevrtp::FrameAges ages;
    std::vector<unsigned int> times;
    for (int op = 0; op < 3000; ++op) {
      const unsigned int t = origin + static_cast<unsigned int>(rng() % 16000) - 4000u;
      if (times.empty() || rng() % 3 != 0) {
        ages.Add(t);
        times.push_back(t);
      } else {
        const std::size_t victim = rng() % times.size();
        ages.Remove(times[victim]);
        times.erase(times.begin() + static_cast<std::ptrdiff_t>(victim));
      }
      ASSERT_EQ(ages.size(), times.size());
      for (int probe = 0; probe < 4; ++probe) {
        const unsigned int now = origin + static_cast<unsigned int>(rng() % 24000) - 8000u;
        ASSERT_EQ(ages.AnyOlderThan(now, kLimit), AnyOlder(times, now, kLimit)) << "now " << now;
      }
    }
  }
}

TEST(FrameAgesTest, ExactlyTheLimitIsNotOlder) {
  tevrtp::FrameAges ages;
  ages.Add(1000);
  EXPECT_FALSE(ages.AnyOlderThan(6000, 5000));
  EXPECT_TRUE(ages.AnyOlderThan(6001, 5000));
  EXPECT_TRUE(ages.AnyOlderThan(999, 5000));  // a clock that stepped back
  ages.Remove(1000);
  EXPECT_FALSE(ages.AnyOlderThan(999, 5000));
}

}  // namespace
