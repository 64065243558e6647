// The access-unit packetizer through the shared library's exports: every
// packet within the MTU, as few FU-A packets as the split rule allows, the
// marker on the last packet only, the count asked beforehand, refusals
// that change nothing, and a receiver that gets every unit back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "captured_lines.h"
#include "tev_rtp_access_unit.h"
#include "tev_rtp_session.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
using Session = std::unique_ptr<ITevRTPSession, SessionDeleter>;

Session Make(ITevRTPSessionSink* sink) {
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, sink, 0x77, 2);
  return Session(s);
}

Bytes Unit(std::uint8_t header, int len, int seed) {
  Bytes b(static_cast<std::size_t>(len));
  b[0] = header;
  for (int i = 1; i < len; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 31 + seed);
  return b;
}

// The units as the packetizer takes them.
struct AccessUnit {
  std::vector<Bytes> units;
  std::vector<int> lens;
  std::vector<unsigned char*> bufs;
  explicit AccessUnit(std::vector<Bytes> u) : units(std::move(u)) {
    for (Bytes& b : units) {
      lens.push_back(static_cast<int>(b.size()));
      bufs.push_back(b.data());
    }
  }
  int count() const { return static_cast<int>(units.size()); }
};

int Build(ITevRTPSession* s, AccessUnit& au, int mtu, std::vector<CTevRtpPacket>& packets) {
  return TevRTPPacketizeAccessUnit(s, 3000, au.count(), au.lens.data(), au.bufs.data(), mtu, packets.data(),
                                   static_cast<int>(packets.size()));
}

// Collects the units a receiving session delivers.
class Collect : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* p) override {
    if (p->get_packet_type() == packet_type_complete) {
      const unsigned char* at = p->get_payload_ptr() + 4;  // behind the start code
      units.emplace_back(at, at + p->get_payload_size() - 4);
    }
    return 0;
  }
  std::vector<Bytes> units;
};

// Every packet within mtu, consecutive numbers, one timestamp, the marker
// on the last only; a receiver gets every unit back, in order.
void ExpectSound(AccessUnit& au, int mtu, const std::vector<CTevRtpPacket>& built, int n) {
  ASSERT_GT(n, 0);
  Collect sink;
  Session rx = Make(&sink);
  for (int i = 0; i < n; ++i) {
    CTevRtpPacket& p = const_cast<CTevRtpPacket&>(built[static_cast<std::size_t>(i)]);
    SCOPED_TRACE(::testing::Message() << "packet " << i);
    EXPECT_LE(p.get_payload_size(), mtu);
    EXPECT_EQ(p.get_marker_flag(), i + 1 == n);
    EXPECT_EQ(p.get_timestamp(), 3000u);
    EXPECT_EQ(p.get_sequence_number(), static_cast<unsigned short>(built[0].get_sequence_number() + i));
    rx->InputReceivedData(p.get_buffer(), p.get_packet_size(), 10);
  }
  EXPECT_EQ(sink.units, au.units);
}

// The scan: the natural count ceil((len - 1) / (M - 2)) left the
// last fragment one byte over for 14 of these lengths; the packetizer's
// count never does, and one packet fewer would.
TEST(AccessUnitPacketizer, FuaUnitsFitTheMtuWithTheFewestPackets) {
  Session tx = Make(nullptr);
  constexpr int kMtu = 1200;
  std::vector<CTevRtpPacket> packets(20);
  int over = 0;
  for (int len = 1201; len <= 20000; len += 1) {
    const int count = TevRTPAccessUnitPacketCount(1, &len, kMtu);
    ASSERT_GE(count, 2) << len;
    // One fewer would leave a fragment above M - 2 bytes.
    const int fewer = count - 1;
    const int fragment = (len + fewer - 1) / fewer;
    if (fragment <= kMtu - 2 && fragment * (fewer - 1) <= len) ++over;
    if (len % 97 != 0 && len != 3595) continue;  // build a sample of lengths whole
    SCOPED_TRACE(len);
    AccessUnit au({Unit(0x65, len, len)});
    const int n = Build(tx.get(), au, kMtu, packets);
    EXPECT_EQ(n, count);
    ExpectSound(au, kMtu, packets, n);
  }
  EXPECT_EQ(over, 0);
  tevrtp_test::ClearTraceLines();
}

struct PlanCase {
  const char* name;
  std::vector<int> lens;
  int mtu;
  std::vector<int> payloadSizes;  // of the packets, in order
};

class AccessUnitPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(AccessUnitPlans, PacketsAsPlanned) {
  const PlanCase& c = GetParam();
  std::vector<Bytes> units;
  for (std::size_t i = 0; i < c.lens.size(); ++i) units.push_back(Unit(0x61, c.lens[i], static_cast<int>(i)));
  AccessUnit au(units);
  EXPECT_EQ(TevRTPAccessUnitPacketCount(au.count(), au.lens.data(), c.mtu), static_cast<int>(c.payloadSizes.size()));
  Session tx = Make(nullptr);
  std::vector<CTevRtpPacket> packets(c.payloadSizes.size() + 2);
  const int n = Build(tx.get(), au, c.mtu, packets);
  ASSERT_EQ(n, static_cast<int>(c.payloadSizes.size()));
  std::vector<int> sizes;
  for (int i = 0; i < n; ++i) sizes.push_back(packets[static_cast<std::size_t>(i)].get_payload_size());
  EXPECT_EQ(sizes, c.payloadSizes);
  ExpectSound(au, c.mtu, packets, n);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessUnitPlans,
    ::testing::Values(
        // SPS + PPS in one STAP-A (1 + 2 + 10 + 2 + 4), the IDR in two FU-A.
        PlanCase{"ParameterSetsThenIdr", {10, 4, 2000}, 1200, {19, 2 + 999, 2 + 1000}},
        PlanCase{"OneSmallUnitIsSingle", {50}, 1200, {50}},
        PlanCase{"UnitOfExactlyTheMtuIsSingle", {1200}, 1200, {1200}},
        // 1 + 2 + 600 + 2 + 595 = 1200 fits; the third starts a new packet.
        PlanCase{"AggregatesUpToTheMtu", {600, 595, 10}, 1200, {1200, 10}},
        PlanCase{"AggregationStopsAtALargeUnit", {5, 6, 3000, 7, 8}, 1200,
                 {1 + 2 + 5 + 2 + 6, 2 + 999, 2 + 1000, 2 + 1000, 1 + 2 + 7 + 2 + 8}},
        // At the smallest MTU each FU-A fragment carries one byte.
        PlanCase{"SmallestMtu", {4}, 3, {2 + 0, 3, 3, 3}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

struct Refusal {
  const char* name;
  std::vector<int> lens;  // of units built for the call; -1 means a null buffer
  int mtu;
  int capacity;  // packets of the default 1248 bytes
};

class AccessUnitRefusals : public ::testing::TestWithParam<Refusal> {};

// A refused call gives -1, takes no sequence number and writes no packet.
TEST_P(AccessUnitRefusals, ChangeNothing) {
  const Refusal& c = GetParam();
  std::vector<Bytes> units;
  for (int len : c.lens) units.push_back(Unit(0x61, len < 1 ? 1 : len, 3));
  AccessUnit au(units);
  for (std::size_t i = 0; i < c.lens.size(); ++i) {
    if (c.lens[i] < 0) au.bufs[i] = nullptr;
    if (c.lens[i] == 0) au.lens[i] = 0;
  }
  Session tx = Make(nullptr);
  CTevRtpPacket before;
  Bytes one = Unit(0x41, 5, 1);
  ASSERT_EQ(tx->CreateSinglePacket(1, 5, one.data(), &before), 0);
  std::vector<CTevRtpPacket> packets(static_cast<std::size_t>(c.capacity));
  tevrtp_test::ClearTraceLines();
  EXPECT_EQ(TevRTPPacketizeAccessUnit(tx.get(), 9, au.count(), au.lens.data(), au.bufs.data(), c.mtu, packets.data(),
                                      c.capacity),
            -1);
  EXPECT_FALSE(tevrtp_test::TakeTraceLines().empty());
  for (CTevRtpPacket& p : packets) EXPECT_EQ(p.get_packet_size(), 0);
  CTevRtpPacket after;
  ASSERT_EQ(tx->CreateSinglePacket(1, 5, one.data(), &after), 0);
  EXPECT_EQ(after.get_sequence_number(), static_cast<unsigned short>(before.get_sequence_number() + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessUnitRefusals,
                         ::testing::Values(Refusal{"TooFewPackets", {10, 3000}, 1200, 3},
                                           Refusal{"NullUnitBuffer", {10, -1}, 1200, 4},
                                           Refusal{"EmptyUnit", {10, 0}, 1200, 4},
                                           Refusal{"MtuBelowThree", {10}, 2, 4},
                                           Refusal{"MtuAbove65535", {10}, 65536, 4},
                                           // Fragments of 1235 bytes: the first FU-A packet of
                                           // each unit fills 1248 bytes, the second needs 1249.
                                           Refusal{"LastPacketTooSmall", {10, 2470, 2470}, 1240, 5}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(AccessUnitPacketizer, CountRefusesWhatThePacketizerRefuses) {
  const int lens[2] = {10, 0};
  tevrtp_test::ClearTraceLines();
  EXPECT_EQ(TevRTPAccessUnitPacketCount(0, lens, 1200), -1);
  EXPECT_EQ(TevRTPAccessUnitPacketCount(1, nullptr, 1200), -1);
  EXPECT_EQ(TevRTPAccessUnitPacketCount(2, lens, 1200), -1);
  EXPECT_EQ(TevRTPAccessUnitPacketCount(1, lens, 2), -1);
  EXPECT_EQ(TevRTPAccessUnitPacketCount(1, lens, 1200), 1);
  EXPECT_EQ(tevrtp_test::TakeTraceLines().size(), 4u);
  EXPECT_EQ(TevRTPPacketizeAccessUnit(nullptr, 1, 1, lens, nullptr, 1200, nullptr, 0), -1);
  tevrtp_test::ClearTraceLines();
}

}  // namespace
