// Hostile streams through a session from the factory: each must leave the
// session serving the real stream after it, and must not make it deliver a
// unit twice or invent one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "flood_datagrams.h"
#include "session_base.h"
#include "receive_caps.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

Bytes SingleNal(uint8_t seed) { return {0x41, seed, 0xBB, 0xCC}; }

// A single NAL unit stream: count packets from seq, one frame of four per
// 3000 ticks of ts, one packet per millisecond from t.
void FeedSingles(Receiver& rx, uint16_t seq, uint32_t ts, uint32_t t, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(rx.Input(RtpDatagram(static_cast<uint16_t>(seq + i), ts + static_cast<uint32_t>(i / 4) * kFrameStep,
                                   SingleNal(static_cast<uint8_t>(i))),
                       t + static_cast<uint32_t>(i)),
              0);
    if (i % 4096 == 0) DropTraceLines();
  }
}

// Every number stored once, all within one window: the stream that comes
// 10 s later reuses those numbers and must get through whole.
TEST(FloodTest, EveryNumberStoredDoesNotShutOutTheNextStream) {
  Receiver rx;
  for (int i = 0; i < 65536; ++i) {
    rx.Input(RtpDatagram(static_cast<uint16_t>(i), 7 + static_cast<uint32_t>(i), SingleNal(1)),
             static_cast<uint32_t>(i / 16));
  }
  const size_t flood = rx.deliveries().size();
  EXPECT_EQ(flood, 65536u);
  FeedSingles(rx, 1000, 900000, 14096, 6000);
  EXPECT_EQ(rx.deliveries().size() - flood, 6000u);
}

// After a complete FU-A unit, fragments without a start belong to no unit:
// the walk back from them stops at the fragment that ended the unit.
TEST(FloodTest, TrailingFragmentsDeliverNoUnitAgain) {
  Receiver rx;
  rx.Input(RtpDatagram(10, 3000, FuAPayload(true, false, {1, 2})));
  rx.Input(RtpDatagram(11, 3000, FuAPayload(false, false, {3})));
  rx.Input(RtpDatagram(12, 3000, FuAPayload(false, true, {4})));
  for (uint16_t seq = 13; seq < 213; ++seq) rx.Input(RtpDatagram(seq, 3000, FuAPayload(false, false, {5})));
  ASSERT_EQ(rx.deliveries().size(), 1u);
  EXPECT_EQ(rx.deliveries()[0].type, packet_type_complete);
  EXPECT_EQ(rx.deliveries()[0].payload, WithStartCode({0x65, 1, 2, 3, 4}));
  EXPECT_EQ(rx.Handover(3000), 1);
  EXPECT_EQ(rx.deliveries().size(), 1u);
}

// A middle fragment right after a single NAL unit packet must not turn that
// packet into the first fragment of a NAL unit of type 26.
TEST(FloodTest, AFragmentAfterASingleNalUnitMakesNoUnit) {
  Receiver rx;
  rx.Input(RtpDatagram(20, 6000, {0x41, 0x9A, 0xBB, 0xCC}));
  rx.Input(RtpDatagram(21, 6000, {0x7C, 0x05, 0xDD}));
  EXPECT_EQ(rx.Handover(6000), 1);
  ASSERT_EQ(rx.deliveries().size(), 1u);
  EXPECT_EQ(rx.deliveries()[0].payload, WithStartCode({0x41, 0x9A, 0xBB, 0xCC}));
}

// A host clock that steps back 1 ms in the middle of each unit: no time has
// passed, so no frame is old, and every unit comes through.
TEST(FloodTest, ClockSteppingBackInsideUnitsLosesNone) {
  Receiver rx;
  constexpr int kUnits = 10000;
  for (int u = 0; u < kUnits; ++u) {
    const uint16_t seq = static_cast<uint16_t>(3 * u);
    const uint32_t ts = static_cast<uint32_t>(u) * kFrameStep;
    const uint32_t t = 0xFFFFF000u + static_cast<uint32_t>(u);  // across the wrap of the clock too
    rx.Input(RtpDatagram(seq, ts, FuAPayload(true, false, {1})), t);
    rx.Input(RtpDatagram(static_cast<uint16_t>(seq + 1), ts, FuAPayload(false, false, {2})), t - 1);
    rx.Input(RtpDatagram(static_cast<uint16_t>(seq + 2), ts, FuAPayload(false, true, {3})), t);
  }
  ASSERT_EQ(rx.deliveries().size(), static_cast<size_t>(kUnits));
  for (const Delivery& d : rx.deliveries()) ASSERT_EQ(d.type, packet_type_complete);
}

CMMRTPSessionBase& StoreOf(Receiver& rx) { return *dynamic_cast<CMMRTPSessionBase*>(rx.session()); }

// RFC 2733 section 3.2: an XOR FEC packet whose mask names two packets of
// numbers far from anything stored, so it is kept and waits.
Bytes WaitingXorFec(uint16_t seq, uint32_t ts) {
  Bytes fec = {0x9C, 0x40, 0x00, 0x10, 0x62, 0xC0, 0x00, 0x00, 0, 0, 0, 0};
  fec.resize(12 + 16, 0xAA);
  return RtpDatagram(seq, ts, fec, 110);
}

// FEC packets alone run expiry too: kept ones that can never rebuild
// anything leave with their window.
TEST(FloodTest, FecOnlyTrafficExpires) {
  Receiver rx;
  for (int i = 0; i < 100; ++i) rx.Input(WaitingXorFec(static_cast<uint16_t>(i), static_cast<uint32_t>(i)), 0);
  ASSERT_EQ(StoreOf(rx).receiveStore().FecCount(), 100u);
  for (int i = 100; i < 150; ++i) rx.Input(WaitingXorFec(static_cast<uint16_t>(i), static_cast<uint32_t>(i)), 5001);
  EXPECT_EQ(StoreOf(rx).receiveStore().FecCount(), 50u);
  EXPECT_EQ(StoreOf(rx).receiveStore().FrameCount(), 50u);
  EXPECT_EQ(StoreOf(rx).receiveStore().FecNumbers().front(), 100u);
}

// FU-A starts of 60000 bytes that never end, one frame each: the session
// holds at most its cap, gives way oldest frame first, and the stream that
// follows comes through.
TEST(FloodTest, UnendingUnitsHoldNoMoreThanTheCap) {
  Receiver rx;
  const Bytes fragment(60000, 0x5A);
  const Bytes start = FuAPayload(true, false, fragment);
  for (int i = 0; i < 1500; ++i) {
    rx.Input(RtpDatagram(static_cast<uint16_t>(i), static_cast<uint32_t>(i) * kFrameStep, start), 1000);
    ASSERT_LE(StoreOf(rx).receiveStore().HeldBytes(), tevrtp::kHeldBytesCap) << "packet " << i;
    if (i % 64 == 0) DropTraceLines();
  }
  EXPECT_GE(StoreOf(rx).receiveStore().HeldBytes(), tevrtp::kHeldBytesCap - 2 * (start.size() + 12 + tevrtp::kPacketChargeBytes));
  EXPECT_EQ(StoreOf(rx).receiveStore().Frame(0u), nullptr);
  EXPECT_NE(StoreOf(rx).receiveStore().Frame(1499u * kFrameStep), nullptr);
  FeedSingles(rx, 2000, 8000000, 1001, 100);
  EXPECT_EQ(rx.deliveries().size(), 100u);
}

// Tiny datagrams are held at about their own size: in the smallest class
// of buffers, not in the 1248 bytes of a packet made from bytes.
TEST(FloodTest, TinyDatagramsAreHeldAtAboutTheirOwnSize) {
  Receiver rx;
  for (int i = 0; i < 65536; ++i) {
    rx.Input(RtpDatagram(static_cast<uint16_t>(i), 5, {0x00}), 1000);  // NAL type 0: stored, never delivered
    if (i % 4096 == 0) DropTraceLines();
  }
  DropTraceLines();
  CMMRTPSessionBase& store = StoreOf(rx);
  ASSERT_EQ(store.receiveStore().MediaCount(), 65536u);
  EXPECT_EQ(store.receiveStore().HeldBytes(), 65536u * (64 + tevrtp::kPacketChargeBytes));
  EXPECT_EQ(store.receiveStore().Media(store.receiveStore().MediaNumbers().front())->get_buffer_size(), 64);
  EXPECT_EQ(store.receiveStore().Media(store.receiveStore().MediaNumbers().front())->get_packet_size(), 13);
}

// FEC packets that can never rebuild anything: the kept ones stay within
// their cap, the store within its bytes, and each leaves its frame record
// behind no longer than itself.
TEST(FloodTest, UnusableFecPacketsStayWithinTheirCap) {
  Receiver rx;
  for (int i = 0; i < 65536; ++i) {
    rx.Input(WaitingXorFec(static_cast<uint16_t>(i), 77), 1000);
    if (i % 1024 == 0) DropTraceLines();
  }
  DropTraceLines();
  CMMRTPSessionBase& store = StoreOf(rx);
  EXPECT_EQ(store.receiveStore().FecCount(), tevrtp::kMaxKeptFecPackets);
  EXPECT_EQ(store.receiveStore().FecNumbers().front(), 65536u - tevrtp::kMaxKeptFecPackets);  // the last ones kept
  EXPECT_EQ(store.receiveStore().Frame(77u)->fecSeqList.size(), tevrtp::kMaxKeptFecPackets);
  EXPECT_LE(store.receiveStore().HeldBytes(), tevrtp::kMaxKeptFecPackets * (64 + tevrtp::kPacketChargeBytes));
}

// Past the cap the kept FEC packets leave in the order they came, whatever
// their numbers say: the ones kept are the last to arrive, in a stream
// counting up, one crossing 65535, and one counting down (where the newest
// number is the lowest).
struct FecArrivalCase {
  const char* name;
  uint16_t first;
  int step;
};

void PrintTo(const FecArrivalCase& c, std::ostream* os) { *os << c.name; }

class KeptFecEviction : public ::testing::TestWithParam<FecArrivalCase> {};

TEST_P(KeptFecEviction, TheLastToArriveAreKept) {
  const FecArrivalCase& c = GetParam();
  constexpr int kArrivals = static_cast<int>(tevrtp::kMaxKeptFecPackets) + 300;
  Receiver rx;
  std::vector<uint16_t> arrived;
  for (int i = 0; i < kArrivals; ++i) {
    arrived.push_back(static_cast<uint16_t>(c.first + i * c.step));
    rx.Input(WaitingXorFec(arrived.back(), 77), 1000);
    if (i % 256 == 0) DropTraceLines();
  }
  DropTraceLines();
  std::vector<uint16_t> newest(arrived.end() - static_cast<long>(tevrtp::kMaxKeptFecPackets), arrived.end());
  std::sort(newest.begin(), newest.end());
  std::vector<unsigned short> kept = StoreOf(rx).receiveStore().FecNumbers();
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, std::vector<unsigned short>(newest.begin(), newest.end()));
  EXPECT_EQ(StoreOf(rx).receiveStore().Frame(77u)->fecSeqList.size(), tevrtp::kMaxKeptFecPackets);
}

INSTANTIATE_TEST_SUITE_P(Orders, KeptFecEviction,
                         ::testing::Values(FecArrivalCase{"CountingUp", 100, 1},
                                           FecArrivalCase{"AcrossTheWrap", 65000, 1},
                                           FecArrivalCase{"CountingDown", 65535, -1}),
                         [](const ::testing::TestParamInfo<FecArrivalCase>& info) {
                           return std::string(info.param.name);
                         });

// An FEC packet that waits for numbers far from the media stream is not
// kept; one near it is.
TEST(FloodTest, FecWindowFarFromTheStreamIsNotKept) {
  Receiver rx;
  FeedSingles(rx, 30000, 3000, 1000, 1);
  rx.Input(WaitingXorFec(1, 3000), 1001);  // waits for 40000 and 40001
  EXPECT_EQ(StoreOf(rx).receiveStore().FecCount(), 0u);
  FeedSingles(rx, 36000, 6000, 1002, 1);
  rx.Input(WaitingXorFec(2, 6000), 1003);
  EXPECT_EQ(StoreOf(rx).receiveStore().FecCount(), 1u);
}

// A frame that held only FEC packets goes as soon as the last of them has
// done its work.
TEST(FloodTest, FrameRecordGoesWithItsLastPacket) {
  Receiver rx;
  // Parity over 40000 and 40001 (both NAL type 1, 4 bytes each): waits.
  rx.Input(WaitingXorFec(5, 12345), 1000);
  ASSERT_NE(StoreOf(rx).receiveStore().Frame(12345u), nullptr);
  // Every parity byte is 0xAA but the lengths differ: what the rebuild
  // gives is not checked here, only that the FEC packet and its frame go.
  FeedSingles(rx, 40000, 3000, 1001, 1);
  EXPECT_EQ(StoreOf(rx).receiveStore().FecCount(), 0u);
  EXPECT_EQ(StoreOf(rx).receiveStore().Frame(12345u), nullptr);
}

// A unit joined from more bytes than any picture has is cut at the bound
// and handed over as incomplete.
TEST(FloodTest, OversizedUnitIsCutAtTheBound) {
  Receiver rx;
  const Bytes fragment(60000, 0x33);
  const int n = tevrtp::kMaxUnitBytes / 60000 + 2;
  for (int i = 0; i < n; ++i) {
    rx.Input(RtpDatagram(static_cast<uint16_t>(i), 9000, FuAPayload(i == 0, i == n - 1, fragment)), 1000);
  }
  DropTraceLines();
  ASSERT_EQ(rx.deliveries().size(), 1u);
  EXPECT_EQ(rx.deliveries()[0].type, packet_type_partial);
  EXPECT_LE(rx.deliveries()[0].payload.size(), static_cast<size_t>(tevrtp::kMaxUnitBytes) + 5);
  EXPECT_EQ(rx.deliveries()[0].payload.size() % 60000, 5u);
}

}  // namespace
}  // namespace tevrtp_robust
