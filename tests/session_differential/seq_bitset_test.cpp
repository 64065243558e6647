// The two-level bitmap against a plain array of flags: random sets and
// clears from a fixed seed, every nearest-member query in both directions,
// with and without wrapping, around word and summary boundaries, and the
// count of members in a window; and the paged marks against the same flags.
#include "seq_bitset.h"
#include "seq_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Flags {
  std::vector<bool> on = std::vector<bool>(65536, false);
  int Below(int s) const {
    for (int i = s; i >= 0; --i) if (on[i]) return i;
    return -1;
  }
  int Above(int s) const {
    for (int i = s; i < 65536; ++i) if (on[i]) return i;
    return -1;
  }
  int Backward(int s) const { return Below(s) >= 0 ? Below(s) : Below(65535); }
  int Forward(int s) const { return Above(s) >= 0 ? Above(s) : Above(0); }
  int Count(int base, int span) const {
    int n = 0;
    for (int i = 0; i < span; ++i) n += on[(base + i) % 65536] ? 1 : 0;
    return n;
  }
};

void ExpectSameAnswers(const tevrtp::SeqBitset& set, const Flags& flags, int s) {
  const auto seq = static_cast<unsigned short>(s);
  ASSERT_EQ(set.Test(seq), flags.on[s]) << s;
  ASSERT_EQ(set.FindAtOrBelow(seq), flags.Below(s)) << s;
  ASSERT_EQ(set.FindAtOrAbove(seq), flags.Above(s)) << s;
  ASSERT_EQ(set.FindBackwardCyclic(seq), flags.Backward(s)) << s;
  ASSERT_EQ(set.FindForwardCyclic(seq), flags.Forward(s)) << s;
  // Windows that start inside a word, end inside one and cross 65535 to 0.
  for (int span : {0, 1, 63, 64, 65, 200, 256, 4097}) {
    ASSERT_EQ(set.CountIn(seq, span), flags.Count(s, span)) << s << " span " << span;
  }
}

TEST(SeqBitsetTest, NearestMembersMatchAScanOfFlags) {
  std::mt19937 rng(77);
  // Members clustered so that whole words and whole summaries fall empty.
  const std::vector<int> clusters = {0, 63, 64, 4095, 4096, 30000, 65472, 65535};
  for (int round = 0; round < 6; ++round) {
    tevrtp::SeqBitset set(round % 2 == 1);
    Flags flags;
    if (round % 2 == 1) flags.on.assign(65536, true);
    for (int op = 0; op < 400; ++op) {
      const int center = clusters[rng() % clusters.size()];
      const int s = (center + static_cast<int>(rng() % 130) - 65 + 65536) % 65536;
      const bool set_it = rng() % 2 == 0;
      flags.on[s] = set_it;
      if (set_it) set.Set(static_cast<unsigned short>(s));
      else set.Clear(static_cast<unsigned short>(s));
      ExpectSameAnswers(set, flags, s);
      ExpectSameAnswers(set, flags, static_cast<int>(rng() % 65536));
      for (int c : clusters) ExpectSameAnswers(set, flags, c);
    }
  }
}

TEST(SeqBitsetTest, EmptyAndFullSets) {
  tevrtp::SeqBitset empty;
  tevrtp::SeqBitset full(true);
  for (int s : {0, 1, 64, 32767, 65535}) {
    const auto seq = static_cast<unsigned short>(s);
    EXPECT_EQ(empty.FindBackwardCyclic(seq), -1);
    EXPECT_EQ(empty.FindForwardCyclic(seq), -1);
    EXPECT_EQ(full.FindAtOrBelow(seq), s);
    EXPECT_EQ(full.FindAtOrAbove(seq), s);
  }
  full.Fill(false);
  EXPECT_EQ(full.FindForwardCyclic(9), -1);
  EXPECT_EQ(empty.CountIn(65535, 65536), 0);
  EXPECT_EQ(tevrtp::SeqBitset(true).CountIn(100, 65536), 65536);
  EXPECT_EQ(tevrtp::SeqBitset(true).CountIn(65500, 100), 100);
  full.Set(3);
  EXPECT_EQ(full.FindForwardCyclic(9), 3);
  EXPECT_EQ(full.FindBackwardCyclic(2), 3);
}


// Paged as its owners use it: a number held pins its page and may take
// either value; released, it goes back to the set's fill and unpins. The
// answers follow the flags across page edges and 65535, a page is held
// exactly while a number in it is, and the fill written where no page is
// held makes none.
TEST(SeqBitsetTest, PinnedPagesAreHeldOnlyWhileANumberInThemIs) {
  for (const bool fill : {false, true}) {
    tevrtp::SeqBitset set(fill);
    Flags flags;
    flags.on.assign(65536, fill);
    std::vector<bool> held(65536, false);
    std::mt19937 rng(fill ? 261 : 262);
    const int centres[] = {0, 4095, 4096, 40000, 65535};
    for (int round = 0; round < 3000; ++round) {
      const int s = (centres[rng() % 5] + static_cast<int>(rng() % 64) - 32 + 65536) % 65536;
      const auto seq = static_cast<unsigned short>(s);
      if (held[s] && rng() % 3 == 0) {
        if (fill) set.Set(seq); else set.Clear(seq);
        set.Unpin(seq);
        held[s] = false;
        flags.on[s] = fill;
      } else {
        if (!held[s]) set.Pin(seq);
        held[s] = true;
        flags.on[s] = rng() % 2 == 0;
        if (flags.on[s]) set.Set(seq); else set.Clear(seq);
      }
      ExpectSameAnswers(set, flags, s);
    }
    int pages = 0;
    for (int page = 0; page < 16; ++page) {
      bool any = false;
      for (int s = page * 4096; s < (page + 1) * 4096; ++s) any = any || held[s];
      pages += any ? 1 : 0;
    }
    EXPECT_EQ(set.Pages(), pages) << fill;
    for (int c : centres) ExpectSameAnswers(set, flags, c);
    for (int s = 0; s < 65536; ++s) {
      if (!held[s]) continue;
      const auto seq = static_cast<unsigned short>(s);
      if (fill) set.Set(seq); else set.Clear(seq);
      set.Unpin(seq);
      flags.on[s] = fill;
    }
    EXPECT_EQ(set.Pages(), 0) << fill;
    if (fill) set.Set(123); else set.Clear(123);
    EXPECT_EQ(set.Pages(), 0) << fill;
    ExpectSameAnswers(set, flags, 123);
    ExpectSameAnswers(set, flags, 65535);
  }
}


// The paged marks against the same plain flags: random puts and removes
// from a fixed seed across page edges and 65535, every answer compared,
// and pages given up as their last number leaves.
TEST(SeqMarks, AnswersAsFlagsAndHoldsPagesOnlyForItsNumbers) {
  tevrtp::SeqMarks marks;
  Flags flags;
  std::mt19937 rng(26);
  const int centres[] = {0, 4095, 4096, 30000, 65535};
  for (int round = 0; round < 4000; ++round) {
    const int s = (centres[rng() % 5] + static_cast<int>(rng() % 64) - 32 + 65536) % 65536;
    const auto seq = static_cast<unsigned short>(s);
    if (rng() % 3 == 0) {
      marks.Remove(seq);
      flags.on[s] = false;
    } else {
      ASSERT_TRUE(marks.Put(seq));
      flags.on[s] = true;
    }
    ASSERT_EQ(marks.Test(seq), flags.on[s]) << s;
  }
  int pages = 0;
  for (int page = 0; page < 16; ++page) {
    bool any = false;
    for (int s = page * 4096; s < (page + 1) * 4096; ++s) {
      ASSERT_EQ(marks.Test(static_cast<unsigned short>(s)), flags.on[s]) << s;
      any = any || flags.on[s];
    }
    pages += any ? 1 : 0;
  }
  EXPECT_EQ(marks.Pages(), pages);
  for (int s = 0; s < 65536; ++s) {
    if (flags.on[s]) marks.Remove(static_cast<unsigned short>(s));
  }
  EXPECT_EQ(marks.Pages(), 0);
  ASSERT_TRUE(marks.Put(7));
  marks.Clear();
  EXPECT_FALSE(marks.Test(7));
  EXPECT_EQ(marks.Pages(), 0);
}

}  // namespace
