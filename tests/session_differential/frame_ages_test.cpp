// The index of creation times against the rule it stands for: the oldest
// frame is the one made first on the session's clock, which only goes
// forward; the clock against the host's times it is advanced by, where a
// step back counts as no time elapsed, also across the wrap of the host's
// 32-bit clock. The oldest comes with the record its frame was added with.
#include "frame_ages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Frame = std::pair<std::uint64_t, unsigned int>;  // createTick, ts

std::uint64_t FirstMade(const std::vector<Frame>& frames) {
  std::uint64_t first = UINT64_MAX;
  for (const Frame& f : frames) first = std::min(first, f.first);
  return first;
}

// Ticks on both sides of 2^32, where the host's clock would wrap.
TEST(FrameAgesTest, OldestIsTheFirstMadeOfAScan) {
  std::mt19937 rng(11);
  for (std::uint64_t origin : {std::uint64_t{0}, std::uint64_t{3000}, std::uint64_t{0xFFFFE000u},
                               std::uint64_t{0x80000000u}}) {
    tevrtp::FrameAges ages;
    std::vector<Frame> frames;
    // The record handed in with each frame, indexed by its timestamp.
    std::vector<frame_info_t> records(3000);
    for (unsigned int op = 0; op < 3000; ++op) {
      const std::uint64_t t = origin + rng() % 16000;
      if (frames.empty() || rng() % 3 != 0) {
        ages.Add(t, op, &records[op]);
        frames.emplace_back(t, op);
      } else {
        const std::size_t victim = rng() % frames.size();
        ages.Remove(frames[victim].first, frames[victim].second);
        frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(victim));
      }
      ASSERT_EQ(ages.size(), frames.size());
      std::uint64_t createTick = 0;
      unsigned int ts = 0;
      frame_info_t* record = nullptr;
      ASSERT_EQ(ages.Oldest(&createTick, &ts, &record), !frames.empty());
      if (frames.empty()) continue;
      ASSERT_EQ(createTick, FirstMade(frames)) << "op " << op;
      ASSERT_EQ(record, &records[ts]) << "op " << op;
      ASSERT_NE(std::find(frames.begin(), frames.end(), Frame{createTick, ts}), frames.end());
    }
  }
}

// A flood's frames made in clock order, then leaving oldest first with
// every seventh taken out of the middle: each step's oldest is the next of
// the plain model, through the closing up of the entries that left and the
// return of the flood's room.
TEST(FrameAgesTest, AFloodLeavesInOrderOfMaking) {
  tevrtp::FrameAges ages;
  std::vector<Frame> frames;
  for (unsigned int i = 0; i < 20000; ++i) {
    frames.emplace_back(1000 + i / 3, i);
    ages.Add(frames.back().first, frames.back().second, nullptr);
  }
  std::size_t next = 0;
  std::vector<bool> gone(frames.size(), false);
  for (unsigned int step = 0; ages.size() > 0; ++step) {
    while (gone[next]) ++next;
    std::uint64_t createTick = 0;
    unsigned int ts = 0;
    ASSERT_TRUE(ages.Oldest(&createTick, &ts));
    ASSERT_EQ(Frame(createTick, ts), frames[next]) << "step " << step;
    const std::size_t middle = next + 1 + (step * 7919u) % 500u;
    if (step % 7 == 0 && middle < frames.size() && !gone[middle]) {
      ages.Remove(frames[middle].first, frames[middle].second);
      gone[middle] = true;
    } else {
      ages.Remove(createTick, ts);
      gone[next] = true;
    }
  }
  for (bool g : gone) ASSERT_TRUE(g);
  std::uint64_t createTick = 0;
  unsigned int ts = 0;
  EXPECT_FALSE(ages.Oldest(&createTick, &ts));
}

// Host times in, the session's count after each: forward steps add, a step
// back (a difference above 2^31) adds nothing, and the count goes on from
// there when the host's clock moves forward again.
TEST(SessionClockTest, CountsOnlyTheHostsForwardSteps) {
  struct Case {
    const char* what;
    std::vector<unsigned int> host;
    std::vector<std::uint64_t> count;
  };
  const std::vector<Case> cases = {
      {"starts at the first time", {1000, 1000, 1500}, {1000, 1000, 1500}},
      {"a step back is no time", {5000, 4999, 10000}, {5000, 5000, 10001}},
      {"across the host's wrap", {0xFFFFFFF0u, 5, 100}, {0xFFFFFFF0u, 0x100000005ull, 0x100000064ull}},
      {"2^31 forward and back", {1000, 0x800003E8u, 1000, 1100},
       {1000, 0x800003E8ull, 0x1000003E8ull, 0x10000044Cull}},
      // Back from 0x80001000 to 1000 is 0x7FFFF3E8 forward.
      {"a jump above 2^31 is a step back", {1000, 0x80001000u, 1000, 1010},
       {1000, 1000, 1000 + 0x7FFFF3E8ull, 1010 + 0x7FFFF3E8ull}},
      {"far ahead and back by less", {1000, 100000, 1000, 6001}, {1000, 100000, 100000, 105001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tevrtp::SessionClock clock;
    ASSERT_EQ(c.host.size(), c.count.size());
    for (std::size_t i = 0; i < c.host.size(); ++i) {
      EXPECT_EQ(clock.Advance(c.host[i]), c.count[i]) << "step " << i;
      EXPECT_EQ(clock.Now(), c.count[i]);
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
