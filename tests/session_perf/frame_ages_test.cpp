// The index of creation times against the rule it stands for: the oldest
// frame is the one with the most time elapsed, a clock that steps back
// counts as no time elapsed, also across the wrap of the host's clock.
#include "frame_ages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using Frame = std::pair<unsigned int, unsigned int>;  // createTime, ts

unsigned int MostElapsed(const std::vector<Frame>& frames, unsigned int now) {
  unsigned int most = 0;
  for (const Frame& f : frames) most = std::max(most, tevrtp::ElapsedMs(now, f.first));
  return most;
}

TEST(FrameAgesTest, OldestHasTheMostElapsedOfAScan) {
  std::mt19937 rng(11);
  for (unsigned int origin : {0u, 3000u, 0xFFFFE000u, 0x80000000u}) {
    tevrtp::FrameAges ages;
    std::vector<Frame> frames;
    for (unsigned int op = 0; op < 3000; ++op) {
      const unsigned int t = origin + static_cast<unsigned int>(rng() % 16000) - 4000u;
      if (frames.empty() || rng() % 3 != 0) {
        ages.Add(t, op);
        frames.emplace_back(t, op);
      } else {
        const std::size_t victim = rng() % frames.size();
        ages.Remove(frames[victim].first, frames[victim].second);
        frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(victim));
      }
      ASSERT_EQ(ages.size(), frames.size());
      for (int probe = 0; probe < 4; ++probe) {
        const unsigned int now = origin + static_cast<unsigned int>(rng() % 24000) - 8000u;
        unsigned int createTime = 0;
        unsigned int ts = 0;
        ASSERT_EQ(ages.Oldest(now, &createTime, &ts), !frames.empty());
        if (frames.empty()) continue;
        ASSERT_EQ(tevrtp::ElapsedMs(now, createTime), MostElapsed(frames, now)) << "now " << now;
        ASSERT_NE(std::find(frames.begin(), frames.end(), Frame{createTime, ts}), frames.end());
      }
    }
  }
}

TEST(FrameAgesTest, AStepBackIsNoTimeElapsed) {
  EXPECT_EQ(tevrtp::ElapsedMs(6000, 1000), 5000u);
  EXPECT_EQ(tevrtp::ElapsedMs(999, 1000), 0u);
  EXPECT_EQ(tevrtp::ElapsedMs(5, 0xFFFFFFF0u), 21u);  // across the wrap
  EXPECT_EQ(tevrtp::ElapsedMs(0x80000000u, 0), 0x80000000u);
  EXPECT_EQ(tevrtp::ElapsedMs(0x80000001u, 0), 0u);
}

}  // namespace
