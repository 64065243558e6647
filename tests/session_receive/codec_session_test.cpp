// Sessions made with options for either payload format: what the sender's
// packetizers build must come back from the receiver as the same NAL units
// behind start codes, also through FEC repair, forced handover and expiry,
// for RFC 6184 and RFC 7798 alike (tables over both codecs); then what
// belongs to RFC 7798 alone: the two-byte payload header's F, type,
// LayerId and TID, aggregation of units of different layers, the fragment
// size edges, and the PACI packets a session without DONL refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "receive_test_util.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_access_unit.h"
#include "tev_rtp_session.h"
#include "tev_rtp_session_options.h"

namespace rx_test {
namespace {

// A NAL unit of len bytes (len at least the header) with this header:
// one byte for H.264, two for H.265.
Bytes Unit(const Bytes& header, int len, int seed) {
  Bytes u = header;
  for (int i = static_cast<int>(header.size()); i < len; ++i) u.push_back(static_cast<std::uint8_t>(i * 31 + seed));
  u.resize(static_cast<std::size_t>(len));
  return u;
}

struct CodecCase {
  const char* name;
  std::uint32_t codec;
  Bytes idr;     // an IDR slice's header
  Bytes slice;   // a non-IDR slice's header
  Bytes params;  // a parameter set's header (SPS; H.265 also has VPS/PPS)
};

const CodecCase kH264{"H264", TEVRTP_CODEC_H264, {0x65}, {0x41}, {0x67}};
// H.265: IDR_W_RADL (19), TRAIL_R (1), SPS (33); LayerId 0, TID 1.
const CodecCase kH265{"H265", TEVRTP_CODEC_H265, {0x26, 0x01}, {0x02, 0x01}, {0x42, 0x01}};

ITevRTPSession* MakeSession(std::uint32_t codec, ITevRTPSessionSink* sink, std::uint32_t lifetimeMs = 5000,
                            bool decodingOrder = false) {
  TevRTPSessionOptions o;
  InitTevRTPSessionOptions(&o);
  o.codec = codec;
  o.decodingOrder = decodingOrder ? 1 : 0;
  o.sourceId = kSsrc;
  o.frameLifetimeMs = lifetimeMs;
  ITevRTPSession* s = nullptr;
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&s, sink, &o), 0);
  return s;
}

// The length and pointer arrays of units for the packetizers, and what
// the receiver must deliver for each.
struct UnitArrays {
  std::vector<int> lens;
  std::vector<unsigned char*> bufs;
  std::vector<Bytes> want;
};
UnitArrays ArraysOf(std::vector<Bytes>& units) {
  UnitArrays a;
  for (Bytes& u : units) {
    a.lens.push_back(static_cast<int>(u.size()));
    a.bufs.push_back(u.data());
    a.want.push_back(WithStartCode(u));
  }
  return a;
}

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

class CodecSession : public ::testing::TestWithParam<CodecCase> {
 protected:
  void SetUp() override {
    sender_ = MakeSession(GetParam().codec, nullptr);
    receiver_ = MakeSession(GetParam().codec, &sink_, 100);
  }
  void TearDown() override {
    DestroyTevRTPSession(sender_);
    DestroyTevRTPSession(receiver_);
  }

  std::vector<Bytes> Fragments(unsigned ts, Bytes unit, int count) {
    std::vector<CTevRtpPacket> packets(static_cast<std::size_t>(count));
    EXPECT_EQ(sender_->CreateFuaPackets(ts, static_cast<int>(unit.size()), unit.data(), count, packets.data()), 0);
    std::vector<Bytes> wire;
    for (CTevRtpPacket& p : packets) wire.push_back(Wire(p));
    return wire;
  }
  std::vector<Bytes> Delivered(int type = packet_type_complete) const {
    std::vector<Bytes> units;
    for (const rx_test::Delivered& d : sink_.got) {
      EXPECT_EQ(d.type, type);
      units.push_back(d.payload);
    }
    return units;
  }

  RecordingSink sink_;
  ITevRTPSession* sender_ = nullptr;
  ITevRTPSession* receiver_ = nullptr;
};

// Single NAL unit, aggregation and fragmentation packets (one unit over 2,
// 3 and 7 fragments) from the sender's packetizers, in order.
TEST_P(CodecSession, EveryPacketizerRoundTrips) {
  const CodecCase& c = GetParam();
  std::vector<Bytes> want;
  std::vector<Bytes> wire;
  Bytes single = Unit(c.slice, 200, 1);
  CTevRtpPacket p;
  ASSERT_EQ(sender_->CreateSinglePacket(10, static_cast<int>(single.size()), single.data(), &p), 0);
  wire.push_back(Wire(p));
  want.push_back(WithStartCode(single));

  std::vector<Bytes> group = {Unit(c.params, 20, 2), Unit(c.params, 9, 3), Unit(c.slice, 40, 4)};
  UnitArrays g = ArraysOf(group);
  want.insert(want.end(), g.want.begin(), g.want.end());
  CTevRtpPacket agg;
  ASSERT_EQ(sender_->CreateStapaPacket(20, 3, g.lens.data(), g.bufs.data(), &agg), 0);
  wire.push_back(Wire(agg));

  unsigned ts = 30;
  for (int count : {2, 3, 7}) {
    Bytes unit = Unit(c.idr, 1000 + count, count);
    for (Bytes& w : Fragments(ts, unit, count)) wire.push_back(w);
    want.push_back(WithStartCode(unit));
    ts += 10;
  }
  unsigned now = 0;
  for (const Bytes& w : wire) Feed(*receiver_, w, now++);
  EXPECT_EQ(Delivered(), want);
}

// A unit over four fragments, RS k = 4, m = 2: the two middle fragments
// lost and rebuilt, the unit delivered once and whole.
TEST_P(CodecSession, FragmentsLostInsideAUnitAreRebuiltByRs) {
  const Bytes unit = Unit(GetParam().idr, 4000, 9);
  std::vector<Bytes> wire = Fragments(50, unit, 4);
  std::vector<CTevRtpPacket> block(4);
  for (std::size_t i = 0; i < 4; ++i) block[i].from_buffer(wire[i].data(), static_cast<int>(wire[i].size()));
  CRTPRSPacket fec[2];
  ASSERT_EQ(sender_->CreateRsFecPackets(block.data(), 4, fec, 2), 0);
  Feed(*receiver_, wire[0], 1);
  Feed(*receiver_, wire[3], 2);
  for (CRTPRSPacket& f : fec) Feed(*receiver_, Wire(f), 3);
  EXPECT_EQ(Delivered(), std::vector<Bytes>{WithStartCode(unit)});
}

TEST_P(CodecSession, AFragmentLostIsRebuiltByXor) {
  const Bytes unit = Unit(GetParam().idr, 2500, 5);
  std::vector<Bytes> wire = Fragments(60, unit, 3);
  std::vector<CTevRtpPacket> group(3);
  for (std::size_t i = 0; i < 3; ++i) group[i].from_buffer(wire[i].data(), static_cast<int>(wire[i].size()));
  CRTPFECPacket fec;
  ASSERT_EQ(sender_->CreateXorFecPackets(group.data(), 3, 0x7, &fec), 0);
  Feed(*receiver_, wire[0], 1);
  Feed(*receiver_, wire[2], 2);
  Feed(*receiver_, Wire(fec), 3);
  EXPECT_EQ(Delivered(), std::vector<Bytes>{WithStartCode(unit)});
}

// The last fragment lost: the host's handover gives the unit so far, its
// rebuilt header first, once.
TEST_P(CodecSession, ForcedHandoverGivesTheUnitSoFarOnce) {
  const CodecCase& c = GetParam();
  const Bytes unit = Unit(c.idr, 3000, 7);
  std::vector<Bytes> wire = Fragments(70, unit, 3);
  Feed(*receiver_, wire[0], 1);
  Feed(*receiver_, wire[1], 2);
  EXPECT_TRUE(sink_.got.empty());
  EXPECT_EQ(receiver_->ForceHandoverFrame(70), 0);
  EXPECT_EQ(receiver_->ForceHandoverFrame(70), 1);
  const Bytes sofar = WithStartCode(Bytes(unit.begin(), unit.begin() + 2000));
  EXPECT_EQ(Delivered(packet_type_partial), std::vector<Bytes>{sofar});
}

// A frame waiting for its last fragment leaves once its lifetime (100 ms
// here) has passed, and a fragment of it arriving later starts nothing.
TEST_P(CodecSession, AnIncompleteFrameExpires) {
  const CodecCase& c = GetParam();
  std::vector<Bytes> wire = Fragments(80, Unit(c.idr, 3000, 3), 3);
  Feed(*receiver_, wire[0], 0);
  Bytes next = Unit(c.slice, 100, 4);
  CTevRtpPacket p;
  ASSERT_EQ(sender_->CreateSinglePacket(90, static_cast<int>(next.size()), next.data(), &p), 0);
  Feed(*receiver_, Wire(p), 500);
  TevRTPSessionStatistics stats;
  stats.size = sizeof(stats);
  ASSERT_EQ(GetTevRTPSessionStatistics(receiver_, &stats), 0);
  EXPECT_EQ(stats.expiredFrames, 1u);
  EXPECT_EQ(Delivered(), std::vector<Bytes>{WithStartCode(next)});
}

// An access unit of parameter sets and a large slice through the
// access-unit packetizer at an MTU: the plan follows the codec's header
// sizes, and every packet stays within the MTU.
TEST_P(CodecSession, AccessUnitPacketizerRoundTrips) {
  const CodecCase& c = GetParam();
  std::vector<Bytes> units = {Unit(c.params, 24, 1), Unit(c.params, 8, 2), Unit(c.idr, 5000, 3),
                              Unit(c.slice, 300, 4)};
  const UnitArrays a = ArraysOf(units);
  const int mtu = 1000;
  std::vector<CTevRtpPacket> packets(16);
  const int n = TevRTPPacketizeAccessUnit(sender_, 100, 4, a.lens.data(), a.bufs.data(), mtu, packets.data(), 16);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_LE(packets[static_cast<std::size_t>(i)].get_payload_size(), mtu);
    EXPECT_EQ(packets[static_cast<std::size_t>(i)].get_marker_flag(), i + 1 == n);
    Feed(*receiver_, Wire(packets[static_cast<std::size_t>(i)]), static_cast<unsigned>(i));
  }
  EXPECT_EQ(Delivered(), a.want);
}

// With decoding order, a unit after a fragmented one whose middle
// fragment is rebuilt by XOR waits for it: the access unit's units reach
// the sink in their order.
TEST_P(CodecSession, DecodingOrderHoldsAUnitBehindARebuiltFragment) {
  const CodecCase& c = GetParam();
  RecordingSink sink;
  ITevRTPSession* ordered = MakeSession(c.codec, &sink, 5000, true);
  std::vector<Bytes> units = {Unit(c.params, 100, 1), Unit(c.idr, 3000, 2), Unit(c.slice, 100, 3)};
  const UnitArrays a = ArraysOf(units);
  CTevRtpPacket packets[8];
  ASSERT_EQ(TevRTPPacketizeAccessUnit(sender_, 200, 3, a.lens.data(), a.bufs.data(), 1200, packets, 8), 5);
  CRTPFECPacket fec;
  ASSERT_EQ(sender_->CreateXorFecPackets(packets + 1, 3, 0x7, &fec), 0);
  for (int i : {0, 1, 3, 4}) Feed(*ordered, Wire(packets[i]), static_cast<unsigned>(i));
  ASSERT_EQ(sink.got.size(), 1u);  // the unit before the gap
  Feed(*ordered, Wire(fec), 5);
  std::vector<Bytes> got;
  for (const rx_test::Delivered& d : sink.got) got.push_back(d.payload);
  EXPECT_EQ(got, a.want);
  DestroyTevRTPSession(ordered);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecSession, ::testing::Values(kH264, kH265),
                         [](const ::testing::TestParamInfo<CodecCase>& info) { return info.param.name; });

// ---- RFC 7798 alone ---------------------------------------------------

Bytes H265Header(bool f, int type, int layer, int tid) {
  return {static_cast<std::uint8_t>((f ? 0x80 : 0) | (type << 1) | (layer >> 5)),
          static_cast<std::uint8_t>(((layer & 0x1F) << 3) | tid)};
}

struct HeaderCase {
  const char* name;
  bool f;
  int type;
  int layer;
  int tid;
};

class H265PayloadHeader : public ::testing::TestWithParam<HeaderCase> {};

// Each FU packet's payload header keeps the unit's F, LayerId and TID
// under type 49; the FU header carries S, E and the unit's type; the
// receiver rebuilds the unit's two header bytes from them.
TEST_P(H265PayloadHeader, FragmentsCarryTheUnitsFields) {
  const HeaderCase& c = GetParam();
  RecordingSink sink;
  ITevRTPSession* tx = MakeSession(TEVRTP_CODEC_H265, nullptr);
  ITevRTPSession* rx = MakeSession(TEVRTP_CODEC_H265, &sink);
  Bytes unit = Unit(H265Header(c.f, c.type, c.layer, c.tid), 900, 1);
  CTevRtpPacket packets[3];
  ASSERT_EQ(tx->CreateFuaPackets(5, static_cast<int>(unit.size()), unit.data(), 3, packets), 0);
  const Bytes fu = H265Header(c.f, 49, c.layer, c.tid);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Bytes payload = PayloadOf(packets[i]);
    ASSERT_GE(payload.size(), 3u);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 2), fu);
    const int s = i == 0 ? 0x80 : 0, e = i == 2 ? 0x40 : 0;
    EXPECT_EQ(payload[2], s | e | c.type);
    Feed(*rx, Wire(packets[i]), static_cast<unsigned>(i));
  }
  // The first fragment leaves out the unit's two header bytes: 898 bytes
  // over three cuts of 300 (the first holding the header).
  EXPECT_EQ(packets[0].get_payload_size(), 3 + 298);
  EXPECT_EQ(packets[1].get_payload_size(), 3 + 300);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].payload, WithStartCode(unit));
  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
}

INSTANTIATE_TEST_SUITE_P(Cases, H265PayloadHeader,
                         ::testing::Values(HeaderCase{"TrailR", false, 1, 0, 1},
                                           HeaderCase{"ForbiddenBitSet", true, 19, 0, 1},
                                           HeaderCase{"HighestLayerAndTid", false, 21, 63, 7},
                                           HeaderCase{"TypeZero", false, 0, 1, 2},
                                           HeaderCase{"LastUnitType", false, 47, 32, 6}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// An AP's payload header: F set if any unit's is, type 48, the lowest
// LayerId and the lowest TID of its units; the units come back as sent.
TEST(H265Aggregation, UnitsOfDifferentLayersShareTheLowestFields) {
  RecordingSink sink;
  ITevRTPSession* tx = MakeSession(TEVRTP_CODEC_H265, nullptr);
  ITevRTPSession* rx = MakeSession(TEVRTP_CODEC_H265, &sink);
  std::vector<Bytes> units = {Unit(H265Header(false, 32, 3, 2), 12, 1), Unit(H265Header(true, 33, 1, 4), 20, 2),
                              Unit(H265Header(false, 34, 2, 1), 7, 3)};
  UnitArrays a = ArraysOf(units);
  CTevRtpPacket ap;
  ASSERT_EQ(tx->CreateStapaPacket(5, 3, a.lens.data(), a.bufs.data(), &ap), 0);
  Bytes want = H265Header(true, 48, 1, 1);
  for (const Bytes& u : units) {
    want.push_back(static_cast<std::uint8_t>(u.size() >> 8));
    want.push_back(static_cast<std::uint8_t>(u.size()));
    want.insert(want.end(), u.begin(), u.end());
  }
  EXPECT_EQ(PayloadOf(ap), want);
  Feed(*rx, Wire(ap), 1);
  ASSERT_EQ(sink.got.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(sink.got[i].payload, WithStartCode(units[i]));
  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
}

struct EdgeCase {
  const char* name;
  int len;    // the unit's length, its two header bytes included
  int count;  // FU packets; 1 for a single NAL unit packet
  int result;
};

class H265FragmentEdges : public ::testing::TestWithParam<EdgeCase> {};

// Units at the smallest sizes each packet kind takes: refused below them,
// and carried whole at them.
TEST_P(H265FragmentEdges, RefusedBelowTheHeaderOrCarriedWhole) {
  const EdgeCase& c = GetParam();
  RecordingSink sink;
  ITevRTPSession* tx = MakeSession(TEVRTP_CODEC_H265, nullptr);
  ITevRTPSession* rx = MakeSession(TEVRTP_CODEC_H265, &sink);
  Bytes unit = Unit(H265Header(false, 1, 0, 1), c.len > 2 ? c.len : 2, 4);
  unit.resize(static_cast<std::size_t>(c.len > 0 ? c.len : 0));
  std::vector<CTevRtpPacket> packets(static_cast<std::size_t>(c.count));
  unsigned char* data = unit.data();
  const int r = c.count == 1 ? tx->CreateSinglePacket(5, c.len, data, packets.data())
                             : tx->CreateFuaPackets(5, c.len, data, c.count, packets.data());
  ASSERT_EQ(r, c.result);
  if (r == 0) {
    for (std::size_t i = 0; i < packets.size(); ++i) Feed(*rx, Wire(packets[i]), static_cast<unsigned>(i));
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].payload, WithStartCode(unit));
    EXPECT_EQ(sink.got[0].type, packet_type_complete);
  }
  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, H265FragmentEdges,
    ::testing::Values(EdgeCase{"SingleOfOneByte", 1, 1, -1}, EdgeCase{"SingleHeaderOnly", 2, 1, 0},
                      // Cuts of 1: the first cannot hold the two header bytes.
                      EdgeCase{"FragmentsOfOneByte", 2, 2, -1},
                      // The first fragment holds the header alone: an empty fragment.
                      EdgeCase{"FirstFragmentEmpty", 3, 2, 0}, EdgeCase{"FirstCutIsTheHeader", 4, 2, 0},
                      EdgeCase{"LastFragmentShort", 1001, 4, 0}, EdgeCase{"EvenCuts", 1200, 4, 0}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// RFC 7798 PACI packets (type 50) carry fields this session does not
// read; it refuses them with a line instead of taking them apart.
TEST(H265Refusals, PaciPacketIsRefusedWithALine) {
  RecordingSink sink;
  ITevRTPSession* rx = MakeSession(TEVRTP_CODEC_H265, &sink);
  Lines();
  Bytes paci = H265Header(false, 50, 0, 1);
  paci.insert(paci.end(), {0x02, 0x00, 0x02, 0x01, 0xAA, 0xBB});
  Feed(*rx, Rtp(7, 5, paci, kMediaPt, true), 1);
  EXPECT_TRUE(sink.got.empty());
  const auto lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      Warning("CMMRTPSession4SVC::dealPacket PACI packets are not supported, Seq = 7")),
            lines.end());
  DestroyTevRTPSession(rx);
}

// A host built before the codec field hands a struct that ends before it:
// whatever lies behind is not read, and the session is H.264.
TEST(CodecOption, AnOlderStructMakesAnH264Session) {
  struct {
    TevRTPSessionOptions o;
    std::uint32_t guard;
  } host;
  InitTevRTPSessionOptions(&host.o);
  host.o.codec = TEVRTP_CODEC_H265;  // bytes an older host does not own
  host.o.size = offsetof(TevRTPSessionOptions, codec);
  ITevRTPSession* tx = nullptr;
  ASSERT_EQ(CreateTevRTPSessionWithOptions(&tx, nullptr, &host.o), 0);
  Bytes unit = Unit({0x65}, 900, 1);
  CTevRtpPacket packets[2];
  ASSERT_EQ(tx->CreateFuaPackets(5, 900, unit.data(), 2, packets), 0);
  const Bytes payload = PayloadOf(packets[0]);
  EXPECT_EQ(payload[0], 0x7C);  // FU-A indicator: NRI 3, type 28
  EXPECT_EQ(payload[1], 0x85);  // S, type 5
  EXPECT_EQ(packets[0].get_payload_size(), 2 + 449);
  DestroyTevRTPSession(tx);
  host.o.size = sizeof(TevRTPSessionOptions);
  host.o.codec = 2;
  ITevRTPSession* refused = nullptr;
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&refused, nullptr, &host.o), -1);
  EXPECT_EQ(refused, nullptr);
}

}  // namespace
}  // namespace rx_test
