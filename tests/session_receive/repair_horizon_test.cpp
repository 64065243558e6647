// The repair horizon: past it a frame's complete, delivered units leave
// the store with their payloads while their numbers keep refusing
// duplicates until the frame's lifetime ends; units that may still
// complete stay; FEC packets of the frame, kept or late, are let go.
#include <gtest/gtest.h>

#include "svc_session.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

constexpr unsigned int kStart = 1000;

class RepairHorizonTest : public ::testing::Test {
 protected:
  RepairHorizonTest() : session(&sink, 3) { tevrtp_test::ClearTraceLines(); }
  const tevrtp::ReceiveStore& store() const { return session.receiveStore(); }
  // A single NAL unit packet of a frame of its own, to run the passes at now.
  void Tick(unsigned int now) {
    ++tickSeq;
    Feed(session, Rtp(tickSeq, 0x7000000u + tickSeq, Payload(0x41, 4, tickSeq)), now);
  }
  // An FU-A unit of three packets, seq .. seq + 2, in frame ts.
  std::vector<Bytes> FuUnit(std::uint16_t seq, std::uint32_t ts) {
    return {Rtp(seq, ts, FuA(0x65, true, false, Payload(1, 30, 1))),
            Rtp(static_cast<std::uint16_t>(seq + 1), ts, FuA(0x65, false, false, Payload(2, 30, 2))),
            Rtp(static_cast<std::uint16_t>(seq + 2), ts, FuA(0x65, false, true, Payload(3, 30, 3)))};
  }

  RecordingSink sink;
  CMMRTPSession4SVC session;
  std::uint16_t tickSeq = 5000;
};

TEST_F(RepairHorizonTest, CompleteUnitsLeaveAtTheHorizonAndTheirNumbersStayUntilTheLifetime) {
  struct Case {
    const char* what;
    unsigned int horizon;  // 0: not set
    unsigned int heldUntil;
  };
  const Case cases[] = {
      {"default: the lifetime", 0, 5000},
      {"500 ms", 500, 500},
      {"2000 ms", 2000, 2000},
      {"past the lifetime", 9000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink caseSink;
    CMMRTPSession4SVC s(&caseSink, 3);
    if (c.horizon != 0) s.setRepairHorizon(c.horizon);
    const std::vector<Bytes> unit = FuUnit(10, 100);
    for (const Bytes& d : unit) Feed(s, d, kStart);
    Feed(s, Rtp(13, 100, Payload(0x41, 20, 4)), kStart);
    ASSERT_EQ(caseSink.got.size(), 2u);
    const std::size_t heldWithFrame = s.receiveStore().HeldBytes();
    // Another frame's packet runs the passes at each probe time.
    Feed(s, Rtp(20, 200, Payload(0x41, 4, 5)), kStart + c.heldUntil);
    for (std::uint16_t seq = 10; seq <= 13; ++seq) EXPECT_NE(s.receiveStore().Media(seq), nullptr) << seq;
    Feed(s, Rtp(21, 300, Payload(0x41, 4, 6)), kStart + c.heldUntil + 1);
    const bool released = c.heldUntil < 5000;
    ASSERT_EQ(s.receiveStore().Frame(100u) != nullptr, released);
    for (std::uint16_t seq = 10; seq <= 13; ++seq) {
      EXPECT_EQ(s.receiveStore().Media(seq), nullptr) << seq;
      EXPECT_EQ(s.receiveStore().Seen(seq), released) << seq;
    }
    if (released) {
      EXPECT_LT(s.receiveStore().HeldBytes(), heldWithFrame);
    }
    // A copy within the lifetime is a duplicate, stored or not.
    const unsigned int validBefore = s.ReceivedValidMediaPacketNumber;
    const std::size_t deliveredBefore = caseSink.got.size();
    Feed(s, unit[1], kStart + 4999);
    Feed(s, Rtp(13, 100, Payload(0x41, 20, 4)), kStart + 5000);
    if (released) {
      EXPECT_EQ(s.ReceivedValidMediaPacketNumber, validBefore);
      EXPECT_EQ(caseSink.got.size(), deliveredBefore);
      EXPECT_NE(s.receiveStore().Frame(100u), nullptr);
    }
    // Once the frame's lifetime is over the numbers are free again.
    Feed(s, Rtp(13, 100, Payload(0x41, 20, 4)), kStart + 5001 + 10000);
    EXPECT_NE(s.receiveStore().Media(13), nullptr);
    EXPECT_EQ(caseSink.got.back().seq, 13);
  }
}

// A unit that lacks a packet at the horizon keeps its packets: the missing
// one may still arrive, or the host may force the frame out. Each frame is
// passed once, so a unit completed after that stays until the lifetime.
TEST_F(RepairHorizonTest, AnIncompleteUnitStaysPastTheHorizon) {
  const std::vector<Bytes> unit = FuUnit(30, 400);
  const Bytes whole = Concat({Bytes{0x65}, Payload(1, 30, 1), Payload(2, 30, 2), Payload(3, 30, 3)});
  const Bytes firstTwo = Concat({Bytes{0x65}, Payload(1, 30, 1), Payload(2, 30, 2)});
  struct Case {
    const char* what;
    bool forced;
    int missing;
  };
  const Case cases[] = {{"the missing packet arrives", false, 1}, {"the host forces the frame out", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink caseSink;
    CMMRTPSession4SVC s(&caseSink, 3);
    s.setRepairHorizon(500);
    for (int i = 0; i < 3; ++i) {
      if (i != c.missing) Feed(s, unit[static_cast<std::size_t>(i)], kStart);
    }
    Feed(s, Rtp(20, 200, Payload(0x41, 4, 5)), kStart + 800);
    EXPECT_TRUE(s.receiveStore().PastRepairHorizon(400));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.receiveStore().Media(static_cast<std::uint16_t>(30 + i)) != nullptr, i != c.missing) << i;
    }
    caseSink.got.clear();
    if (c.forced) {
      EXPECT_EQ(s.ForceHandoverFrame(400), 0);
    } else {
      Feed(s, unit[1], kStart + 900);
    }
    ASSERT_EQ(caseSink.got.size(), 1u);
    EXPECT_EQ(caseSink.got[0].payload, WithStartCode(c.forced ? firstTwo : whole));
    Feed(s, Rtp(21, 210, Payload(0x41, 4, 5)), kStart + 1000);
    EXPECT_NE(s.receiveStore().Media(30), nullptr);
  }
}

// An XOR packet over 40, 41 and 42, where 42 was lost: within the horizon
// it rebuilds 42; past it the packets it would need are gone and it is
// let go without an attempt, and a kept one leaves at the horizon.
TEST_F(RepairHorizonTest, FecOfAFramePastTheHorizonIsLetGo) {
  struct Case {
    const char* what;
    unsigned int fecAt;
    unsigned int rebuilt;
  };
  const Case cases[] = {{"within", kStart + 500, 1}, {"past", kStart + 501, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink caseSink;
    CMMRTPSession4SVC s(&caseSink, 3);
    s.setRepairHorizon(500);
    const std::vector<Bytes> media = {Rtp(40, 300, Payload(0x41, 9, 1)), Rtp(41, 300, Payload(0x41, 9, 2)),
                                      Rtp(42, 300, Payload(0x41, 9, 3))};
    Feed(s, media[0], kStart);
    Feed(s, media[1], kStart);
    Feed(s, XorFec(90, 300, 40, 0xE00000, media), c.fecAt);
    EXPECT_EQ(s.RecoveredMediaPacketNumber, c.rebuilt);
    EXPECT_EQ(caseSink.got.size(), 2u + c.rebuilt);
    EXPECT_EQ(s.receiveStore().FecCount(), 0u);
    EXPECT_EQ(s.ReceivedValidFECPacketNumber, 1u);
  }
  session.setRepairHorizon(500);
  // Protects 50 to 53, of which 52 and 53 are missing: kept, then let go.
  const std::vector<Bytes> media = {Rtp(50, 500, Payload(0x41, 9, 1)), Rtp(51, 500, Payload(0x41, 9, 2)),
                                    Rtp(52, 500, Payload(0x41, 9, 3)), Rtp(53, 500, Payload(0x41, 9, 4))};
  Feed(session, media[0], kStart);
  Feed(session, media[1], kStart);
  Feed(session, XorFec(91, 500, 50, 0xF00000, media), kStart);
  ASSERT_EQ(store().FecCount(), 1u);
  Tick(kStart + 500);
  EXPECT_EQ(store().FecCount(), 1u);
  Tick(kStart + 501);
  EXPECT_EQ(store().FecCount(), 0u);
}

// Decoding order with a short horizon: the walks that release a frame's
// units in order step over what left past the horizon, as they step over
// held packets with the lifetime as horizon. A frame whose previous frame
// has left starts after its marker packet; a unit completed late walks
// past the delivered units that left before it.
struct OrderedStep {
  Bytes datagram;
  unsigned int at;
};

struct OrderedCase {
  const char* what;
  std::vector<OrderedStep> steps;
  std::vector<std::uint16_t> delivered;
  std::uint32_t frame;              // a frame that must end complete
  std::uint32_t framesCompleted;    // all frames seen whole
  std::uint16_t releasedAtHorizon;  // a number that left at 500 ms
};

TEST_F(RepairHorizonTest, DecodingOrderWalksOverWhatLeftAtTheHorizon) {
  const std::vector<Bytes> fu = FuUnit(61, 900);
  const OrderedCase cases[] = {
      {"the next frame after one that left",
       {{Rtp(50, 800, Payload(0x41, 10, 1)), kStart},
        {Rtp(51, 800, Payload(0x41, 10, 2), kMediaPt, true), kStart},
        {Rtp(52, 810, Payload(0x41, 10, 3)), kStart + 600},
        {Rtp(53, 810, Payload(0x41, 10, 4), kMediaPt, true), kStart + 600}},
       {50, 51, 52, 53},
       810,
       2,
       51},
      {"a unit completed past the horizon",
       {{Rtp(60, 900, Payload(0x41, 10, 1)), kStart},
        {fu[0], kStart},
        {fu[2], kStart},
        {Rtp(64, 900, Payload(0x41, 10, 5), kMediaPt, true), kStart},
        {Rtp(70, 990, Payload(0x41, 4, 6)), kStart + 600},
        {fu[1], kStart + 700}},
       {60, 61, 64},
       900,
       1,
       60},
  };
  for (const OrderedCase& c : cases) {
    for (unsigned int horizon : {0u, 500u}) {
      SCOPED_TRACE(std::string(c.what) + (horizon == 0 ? ", horizon the lifetime" : ", horizon 500 ms"));
      RecordingSink caseSink;
      CMMRTPSession4SVC s(&caseSink, 3);
      tevrtp::SessionConfig config;
      config.decodingOrder = true;
      config.repairHorizonMs = horizon;
      s.configure(config);
      for (const OrderedStep& step : c.steps) Feed(s, step.datagram, step.at);
      std::vector<std::uint16_t> seqs;
      for (const Delivered& d : caseSink.got) seqs.push_back(d.seq);
      EXPECT_EQ(seqs, c.delivered);
      EXPECT_EQ(s.frameComplete(c.frame), 1);
      EXPECT_EQ(s.counters().framesCompleted, c.framesCompleted);
      // The walk had packets that left to step over, or none.
      EXPECT_EQ(s.receiveStore().Media(c.releasedAtHorizon) == nullptr, horizon != 0);
      EXPECT_TRUE(s.receiveStore().Seen(c.releasedAtHorizon));
    }
  }
}

}  // namespace
}  // namespace rx_test
