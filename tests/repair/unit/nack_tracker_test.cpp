// When the receiver asks for a retransmission, and when it must not.
#include <gtest/gtest.h>

#include <vector>

#include "nack_tracker.h"

namespace tevrtp {
namespace repair {
namespace {

using Seqs = std::vector<uint16_t>;

// 40 ms round trip, 10 ms margin: a request at t reaches back by t + 50.
NackTiming Timing() {
  NackTiming t;
  t.rtt_ms = 40;
  t.margin_ms = 10;
  t.settle_ms = 5;
  t.tick_ms = 5;
  t.max_requests = 3;
  return t;
}

TEST(NackTracker, WithoutFecAGapIsAskedForAtOnce) {
  NackTracker t(Timing());
  t.OnMedia(100, 0, 200);
  t.OnMedia(103, 1, 200);
  EXPECT_EQ(t.Due(1), (Seqs{101, 102}));
  EXPECT_TRUE(t.Due(2).empty()) << "asked already, the answer cannot be back yet";
  t.OnMedia(101, 45, 200);  // resent copy
  EXPECT_EQ(t.Due(60), (Seqs{102})) << "one round trip without an answer: asked again";
}

TEST(NackTracker, RepeatedOnceTheAnswerIsOverdue) {
  // Round trip 40 and tick 5: a request at 1 is overdue after 46, whatever
  // the deadline's margin; three requests fit before a deadline of 150.
  NackTracker t(Timing());
  t.OnMedia(100, 0, 150);
  t.OnMedia(102, 1, 150);
  const struct {
    int64_t now;
    Seqs due;
  } steps[] = {{1, {101}}, {45, {}}, {46, {101}}, {90, {}}, {91, {101}}, {140, {}}};
  for (const auto& s : steps) EXPECT_EQ(t.Due(s.now), s.due) << "at " << s.now;
  EXPECT_EQ(t.requested(), 3);
}

TEST(NackTracker, NothingThatFecWillRebuild) {
  NackTracker t(Timing());
  t.OnMedia(10, 0, 400);
  t.OnMedia(12, 1, 400);
  t.OnMedia(14, 2, 400);  // 11 and 13 missing in the block 10..14
  t.OnFec(500, 10, 5, 3, 3);
  t.OnFec(501, 10, 5, 3, 3);  // two of three FEC packets: enough for two losses
  EXPECT_TRUE(t.Due(3).empty()) << "the block's FEC may still be arriving";
  EXPECT_TRUE(t.Due(20).empty()) << "two FEC packets make up for two losses";
  EXPECT_EQ(t.requested(), 0);
}

TEST(NackTracker, OnlyWhatTheBlocksFecCannotMakeUpEarliestFirst) {
  NackTracker t(Timing());
  t.OnMedia(10, 0, 400);
  t.OnMedia(15, 1, 400);       // 11..14 missing
  t.OnFec(500, 10, 8, 2, 2);   // block 10..17 with 2 parity: its last two are gone too
  EXPECT_EQ(t.tracked_losses(), 6u);
  EXPECT_EQ(t.Due(10), (Seqs{11, 12, 13, 14, 16})) << "6 missing, 1 FEC packet came";
  t.OnFec(501, 10, 8, 2, 11);  // the second one was late
  t.OnMedia(11, 50, 400);
  t.OnMedia(12, 50, 400);
  t.OnMedia(13, 50, 400);
  t.OnMedia(14, 50, 400);
  EXPECT_TRUE(t.Due(70).empty()) << "16 and 17 left, two FEC packets: rebuilt without asking";
}

TEST(NackTracker, NoneAfterTheDeadline) {
  NackTracker t(Timing());
  t.OnMedia(1, 0, 100);
  t.OnMedia(3, 1, 100);
  EXPECT_TRUE(t.Due(51).empty()) << "a request now would come back after the deadline";
  EXPECT_EQ(t.tracked_losses(), 0u) << "given up, not kept";
  EXPECT_EQ(t.abandoned(), 1);

  NackTracker u(Timing());
  u.OnMedia(1, 0, 100);
  u.OnMedia(3, 1, 100);
  EXPECT_EQ(u.Due(50), (Seqs{2})) << "just in time: back by 90, 10 ms to spare";
}

TEST(NackTracker, AtMostMaxRequestsPerPacket) {
  NackTracker t(Timing());
  t.OnMedia(1, 0, 10000);
  t.OnMedia(3, 0, 10000);
  int asked = 0;
  for (int64_t now = 0; now < 2000; now += 5) asked += static_cast<int>(t.Due(now).size());
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(t.tracked_losses(), 0u);
}

TEST(NackTracker, UnclaimedLossesWaitForTheirBlockThenGo) {
  // FEC is in use, but the loss's block has shown nothing yet: it may be
  // rebuilt, so it waits; once a later block arrives, its own FEC is gone.
  NackTracker t(Timing());
  t.OnMedia(1, 0, 400);
  t.OnFec(90, 1, 1, 1, 0);
  t.OnMedia(2, 1, 400);
  t.OnMedia(4, 2, 400);
  EXPECT_TRUE(t.Due(10).empty());
  t.OnMedia(6, 40, 400);
  t.OnFec(91, 6, 1, 1, 41);
  EXPECT_EQ(t.Due(50), (Seqs{3, 5}));
  // And with no later block: at the last moment a resend is still in time.
  NackTracker u(Timing());
  u.OnMedia(1, 0, 200);
  u.OnFec(90, 1, 1, 1, 0);
  u.OnMedia(3, 1, 200);
  EXPECT_TRUE(u.Due(100).empty());
  EXPECT_EQ(u.Due(145), (Seqs{2}));
}

TEST(NackTracker, MemoryIsBoundedWhateverArrives) {
  NackTracker t(Timing());
  t.OnMedia(0, 0, 1000000);
  t.OnMedia(30000, 1, 1000000);  // a jump far beyond what is kept
  EXPECT_EQ(t.tracked_losses(), kMaxTrackedLosses);
  for (int b = 0; b < 1000; ++b) t.OnFec(static_cast<uint16_t>(b), static_cast<uint16_t>(30001 + b * 3), 3, 1, 2);
  EXPECT_EQ(t.tracked_blocks(), kMaxTrackedBlocks);
  EXPECT_LE(t.tracked_losses(), kMaxTrackedLosses);
  EXPECT_LE(t.Due(3).size(), kMaxTrackedLosses);
  // Bad blocks are ignored rather than stored.
  NackTracker u(Timing());
  u.OnFec(1, 0, 0, 1, 0);
  u.OnFec(2, 0, 300, 1, 0);
  u.OnFec(3, 0, 5, 0, 0);
  EXPECT_EQ(u.tracked_blocks(), 0u);
}

}  // namespace
}  // namespace repair
}  // namespace tevrtp
