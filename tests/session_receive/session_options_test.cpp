// Sessions made with options through the shared library's exports: the
// options refused, negotiated payload types both ways, the SSRC and
// version filter, the frame lifetime, and the statistics of a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "receive_test_util.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_session_options.h"

namespace rx_test {
namespace {

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
using Session = std::unique_ptr<ITevRTPSession, SessionDeleter>;

TevRTPSessionOptions Defaults(unsigned int ssrc) {
  TevRTPSessionOptions o;
  std::memset(&o, 0xEE, sizeof(o));  // Init must set every field
  InitTevRTPSessionOptions(&o);
  o.sourceId = ssrc;
  return o;
}

Session Make(ITevRTPSessionSink* sink, const TevRTPSessionOptions& o) {
  ITevRTPSession* s = nullptr;
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&s, sink, &o), 0);
  return Session(s);
}

Session Documented(ITevRTPSessionSink* sink) {
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, sink, 0x5151u, 2);
  return Session(s);
}

TevRTPSessionStatistics Stats(ITevRTPSession* s) {
  TevRTPSessionStatistics t{};
  t.size = sizeof(t);
  EXPECT_EQ(GetTevRTPSessionStatistics(s, &t), 0);
  return t;
}

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

void SetSsrc(Bytes& d, std::uint32_t ssrc) {
  for (int i = 0; i < 4; ++i) d[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
}

TEST(SessionOptions, DefaultsAreTheDocumentedSessionsBehaviour) {
  const TevRTPSessionOptions o = Defaults(7);
  EXPECT_EQ(o.size, sizeof(TevRTPSessionOptions));
  EXPECT_EQ(o.mediaPayloadType, 98u);
  EXPECT_EQ(o.xorFecPayloadType, 110u);
  EXPECT_EQ(o.rsFecPayloadType, 111u);
  EXPECT_EQ(o.filterSource, 0u);
  EXPECT_EQ(o.acceptedSource, 0u);
  EXPECT_EQ(o.acceptedFecSource, 0u);
  EXPECT_EQ(o.frameLifetimeMs, 5000u);
  EXPECT_EQ(o.decodingOrder, 0u);
  EXPECT_EQ(o.repairHorizonMs, 0u);
}

struct BadOptions {
  const char* name;
  void (*spoil)(TevRTPSessionOptions& o);
};

class RefusedOptions : public ::testing::TestWithParam<BadOptions> {};

TEST_P(RefusedOptions, GiveMinusOneAndNoSession) {
  TevRTPSessionOptions o = Defaults(7);
  GetParam().spoil(o);
  ITevRTPSession* s = reinterpret_cast<ITevRTPSession*>(&o);  // must be overwritten
  tevrtp_test::ClearTraceLines();
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&s, nullptr, &o), -1);
  EXPECT_EQ(s, nullptr);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::Values(
        BadOptions{"SizeOfNoKnownVersion", [](TevRTPSessionOptions& o) { o.size = 8; }},
        BadOptions{"SizeOfALaterLibrary", [](TevRTPSessionOptions& o) { o.size += 4; }},
        BadOptions{"MediaTypeAbove127", [](TevRTPSessionOptions& o) { o.mediaPayloadType = 128; }},
        BadOptions{"XorTypeOfMedia", [](TevRTPSessionOptions& o) { o.xorFecPayloadType = 98; }},
        BadOptions{"RsTypeOfXor", [](TevRTPSessionOptions& o) { o.rsFecPayloadType = 110; }},
        BadOptions{"FilterNeitherZeroNorOne", [](TevRTPSessionOptions& o) { o.filterSource = 2; }},
        BadOptions{"DecodingOrderNeitherZeroNorOne", [](TevRTPSessionOptions& o) { o.decodingOrder = 2; }},
        BadOptions{"LifetimeZero", [](TevRTPSessionOptions& o) { o.frameLifetimeMs = 0; }},
        BadOptions{"LifetimeAboveTenMinutes", [](TevRTPSessionOptions& o) { o.frameLifetimeMs = 600001; }},
        BadOptions{"HorizonBeyondTheLifetime",
                   [](TevRTPSessionOptions& o) {
                     o.frameLifetimeMs = 200;
                     o.repairHorizonMs = 201;
                   }}),
    [](const ::testing::TestParamInfo<BadOptions>& info) { return info.param.name; });

TEST(SessionOptions, NullArgumentsAreRefused) {
  const TevRTPSessionOptions o = Defaults(7);
  ITevRTPSession* s = nullptr;
  EXPECT_EQ(CreateTevRTPSessionWithOptions(nullptr, nullptr, &o), -1);
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&s, nullptr, nullptr), -1);
  EXPECT_EQ(s, nullptr);
  TevRTPSessionStatistics t{};
  t.size = sizeof(t);
  EXPECT_EQ(GetTevRTPSessionStatistics(nullptr, &t), -1);
  Session made = Make(nullptr, o);
  EXPECT_EQ(GetTevRTPSessionStatistics(made.get(), nullptr), -1);
  t.size = 4;
  EXPECT_EQ(GetTevRTPSessionStatistics(made.get(), &t), -1);
  Lines();
}

// Negotiated payload types: the sender stamps them on media, XOR and RS
// packets; a receiver with the same options rebuilds lost packets from both
// kinds of FEC; the documented session, on 98/110/111, takes none of them.
TEST(SessionOptions, NegotiatedPayloadTypesBothWays) {
  TevRTPSessionOptions o = Defaults(0x1111);
  o.mediaPayloadType = 96;
  o.xorFecPayloadType = 120;
  o.rsFecPayloadType = 121;
  Session sender = Make(nullptr, o);
  RecordingSink sink;
  Session receiver = Make(&sink, o);
  RecordingSink documentedSink;
  Session documented = Documented(&documentedSink);
  ASSERT_TRUE(sender && receiver && documented);

  const Bytes nal = Payload(0x65, 3000, 5);
  CTevRtpPacket media[6];
  ASSERT_EQ(sender->CreateFuaPackets(1000, 3000, const_cast<std::uint8_t*>(nal.data()), 3, media), 0);
  ASSERT_EQ(sender->CreateFuaPackets(2000, 3000, const_cast<std::uint8_t*>(nal.data()), 3, media + 3), 0);
  CRTPFECPacket xorFec;
  ASSERT_EQ(sender->CreateXorFecPackets(media, 3, 0x7, &xorFec), 0);
  CRTPRSPacket rs[1];
  ASSERT_EQ(sender->CreateRsFecPackets(media + 3, 3, rs, 1), 0);
  for (CTevRtpPacket* p : {&media[0], &media[5]}) EXPECT_EQ(p->get_payload_type(), 96u);
  EXPECT_EQ(xorFec.get_payload_type(), 120u);
  EXPECT_EQ(rs[0].get_payload_type(), 121u);

  // One fragment of each unit lost, rebuilt by the FEC of its own type.
  const std::vector<Bytes> wire = {Wire(media[0]), Wire(media[2]), Wire(xorFec),
                                   Wire(media[3]), Wire(media[4]), Wire(rs[0])};
  for (const Bytes& d : wire) EXPECT_EQ(Feed(*receiver, d, 10), 0);
  const TevRTPSessionStatistics t = Stats(receiver.get());
  EXPECT_EQ(t.recoveredMediaPackets, 2u);
  EXPECT_EQ(t.deliveredUnits, 2u);
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[0].payload, WithStartCode(nal));
  EXPECT_EQ(sink.got[1].payload, WithStartCode(nal));

  for (const Bytes& d : wire) EXPECT_EQ(Feed(*documented, d, 10), 1);
  EXPECT_TRUE(documentedSink.got.empty());
  EXPECT_EQ(Stats(documented.get()).unknownPayloadType, 6u);
  Lines();
}

struct FilterCase {
  const char* name;
  std::uint32_t mediaSsrc;
  std::uint32_t fecSsrc;
  bool mediaTaken;
  bool fecTaken;
};

class SourceFilter : public ::testing::TestWithParam<FilterCase> {};

// A filtering session takes media of acceptedSource and FEC of
// acceptedFecSource only; a refused datagram gives 1, is counted, and
// neither rebuilds nor is delivered.
TEST_P(SourceFilter, TakesOnlyTheAcceptedSources) {
  const FilterCase& c = GetParam();
  TevRTPSessionOptions o = Defaults(0x2222);
  o.filterSource = 1;
  o.acceptedSource = kSsrc;
  o.acceptedFecSource = 0xFECu;
  RecordingSink sink;
  Session rx = Make(&sink, o);
  ASSERT_TRUE(rx);
  const Bytes a = Rtp(10, 500, FuA(0x65, true, false, Payload(1, 40, 1)));
  const Bytes b = Rtp(11, 500, FuA(0x65, false, true, Payload(2, 40, 2)), kMediaPt, true);
  Bytes fec = XorFec(900, 500, 10, 0xC00000u, {a, b});
  SetSsrc(fec, c.fecSsrc);
  Bytes lost = b;
  SetSsrc(lost, c.mediaSsrc);  // the same packet under the case's SSRC
  Bytes first = a;
  SetSsrc(first, c.mediaSsrc);
  EXPECT_EQ(Feed(*rx, first, 1), c.mediaTaken ? 0 : 1);
  EXPECT_EQ(Feed(*rx, fec, 1), c.fecTaken ? 0 : 1);
  const TevRTPSessionStatistics t = Stats(rx.get());
  EXPECT_EQ(t.filteredSource, (c.mediaTaken ? 0u : 1u) + (c.fecTaken ? 0u : 1u));
  EXPECT_EQ(t.storedMediaPackets, c.mediaTaken ? 1u : 0u);
  // Both taken: the XOR packet rebuilds b and the unit is whole.
  EXPECT_EQ(sink.got.size(), c.mediaTaken && c.fecTaken ? 1u : 0u);
  EXPECT_EQ(t.recoveredMediaPackets, c.mediaTaken && c.fecTaken ? 1u : 0u);
  Lines();
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceFilter,
                         ::testing::Values(FilterCase{"BothAccepted", kSsrc, 0xFECu, true, true},
                                           FilterCase{"ForeignMedia", kSsrc + 1, 0xFECu, false, true},
                                           FilterCase{"FecUnderTheMediaSsrc", kSsrc, kSsrc, true, false},
                                           FilterCase{"BothForeign", 0, 0, false, false}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// Versions 0, 1 and 3 are dropped by a session made with options, with a
// line at the 1st, 2nd and 4th refusal; the documented session takes them.
TEST(SessionOptions, OnlyRtpVersionTwoIsTaken) {
  RecordingSink sink;
  Session rx = Make(&sink, Defaults(0x3333));
  RecordingSink documentedSink;
  Session documented = Documented(&documentedSink);
  ASSERT_TRUE(rx && documented);
  tevrtp_test::ClearTraceLines();
  for (int i = 0; i < 5; ++i) {
    Bytes d = Rtp(static_cast<std::uint16_t>(20 + i), 600, Payload(0x41, 10, i), kMediaPt, true);
    d[0] = static_cast<std::uint8_t>((d[0] & 0x3F) | ((i % 4 == 2 ? 3 : i % 2) << 6));
    EXPECT_EQ(Feed(*rx, d, 1), 1);
    EXPECT_EQ(Feed(*documented, d, 1), 0);
  }
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(documentedSink.got.size(), 5u);
  const TevRTPSessionStatistics t = Stats(rx.get());
  EXPECT_EQ(t.filteredVersion, 5u);
  EXPECT_EQ(t.storedMediaPackets, 0u);
  const auto lines = Lines();
  std::vector<std::string> refusals;
  for (const auto& l : lines) {
    if (l.text.find("rtp version is refused") != std::string::npos) refusals.push_back(l.text);
  }
  const std::string prefix = "TEV Warning: [TevRtp]: CMMRTPSessionBase::InputReceivedData rtp version is refused, ";
  EXPECT_EQ(refusals, (std::vector<std::string>{prefix + "version = 0, refused = 1",
                                                prefix + "version = 1, refused = 2",
                                                prefix + "version = 1, refused = 4"}));
}

// The lifetime option replaces the 5000 ms: an incomplete frame goes once
// more than the lifetime has passed since its first packet, and no sooner.
TEST(SessionOptions, FrameLifetimeIsTheOption) {
  TevRTPSessionOptions o = Defaults(0x4444);
  o.frameLifetimeMs = 200;
  RecordingSink sink;
  Session rx = Make(&sink, o);
  ASSERT_TRUE(rx);
  EXPECT_EQ(Feed(*rx, Rtp(1, 100, FuA(0x65, true, false, Payload(1, 30, 1))), 1000), 0);
  EXPECT_EQ(Feed(*rx, Rtp(5, 200, Payload(0x41, 10, 2), kMediaPt, true), 1200), 0);
  EXPECT_EQ(Stats(rx.get()).expiredFrames, 0u);
  EXPECT_EQ(Feed(*rx, Rtp(6, 300, Payload(0x41, 10, 3), kMediaPt, true), 1201), 0);
  EXPECT_EQ(Stats(rx.get()).expiredFrames, 1u);
  // The frame of ts 100 is gone: forcing it out hands over nothing.
  EXPECT_EQ(rx->ForceHandoverFrame(100), 1);
  Lines();
}

struct HorizonCase {
  const char* what;
  std::uint32_t size;     // the host's struct size
  std::size_t bytes;      // how many bytes of it the host owns
  std::uint32_t horizon;  // in the bytes past decodingOrder, when owned
  unsigned int fecAfter;  // ms after the frame's first packet
  std::uint32_t rebuilt;
};

class RepairHorizonOption : public ::testing::TestWithParam<HorizonCase> {};

// An XOR packet over 40-42, where 42 is lost, comes fecAfter ms after the
// frame: within the horizon it rebuilds 42, past it the packets it needs
// have left and it rebuilds nothing. A host whose struct ends before the
// field keeps the lifetime as horizon, whatever follows its bytes; its
// struct lies at the end of a block of its own size, so that a read past
// it is caught under the sanitizers.
TEST_P(RepairHorizonOption, FecServesWithinTheHorizonOnly) {
  const HorizonCase& c = GetParam();
  TevRTPSessionOptions full = Defaults(0x6666);
  full.repairHorizonMs = c.horizon;
  full.size = c.size;
  std::vector<unsigned char> host(c.bytes);
  std::memcpy(host.data(), &full, c.bytes);
  RecordingSink sink;
  ITevRTPSession* made = nullptr;
  ASSERT_EQ(CreateTevRTPSessionWithOptions(&made, &sink, reinterpret_cast<TevRTPSessionOptions*>(host.data())), 0);
  Session rx(made);
  const std::vector<Bytes> media = {Rtp(40, 300, Payload(0x41, 9, 1)), Rtp(41, 300, Payload(0x41, 9, 2)),
                                    Rtp(42, 300, Payload(0x41, 9, 3))};
  EXPECT_EQ(Feed(*rx, media[0], 1000), 0);
  EXPECT_EQ(Feed(*rx, media[1], 1000), 0);
  EXPECT_EQ(Feed(*rx, XorFec(90, 300, 40, 0xE00000u, media), 1000 + c.fecAfter), 0);
  const TevRTPSessionStatistics t = Stats(rx.get());
  EXPECT_EQ(t.recoveredMediaPackets, c.rebuilt);
  EXPECT_EQ(t.deliveredUnits, 2u + c.rebuilt);
  Lines();
}

constexpr std::uint32_t kFullSize = sizeof(TevRTPSessionOptions);
constexpr std::uint32_t kFirstSize = 40;  // up to decodingOrder

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairHorizonOption,
    ::testing::Values(HorizonCase{"ZeroIsTheLifetime", kFullSize, kFullSize, 0, 4000, 1},
                      HorizonCase{"AtTheHorizon", kFullSize, kFullSize, 500, 500, 1},
                      HorizonCase{"PastTheHorizon", kFullSize, kFullSize, 500, 501, 0},
                      HorizonCase{"HorizonOfTheLifetime", kFullSize, kFullSize, 5000, 4000, 1},
                      HorizonCase{"OlderHostWithBytesAfterIt", kFirstSize, kFullSize, 500, 4000, 1},
                      HorizonCase{"OlderHostsBytesOnly", kFirstSize, kFirstSize, 500, 4000, 1}),
    [](const ::testing::TestParamInfo<HorizonCase>& info) { return info.param.what; });

// One frame: an FU-A unit of three packets (100-102) whose middle fragment
// is lost, then two single NAL units (103, 104 with the marker), and the
// XOR packet over the fragments last.
struct GappedFrame {
  Bytes u1a = Rtp(100, 900, FuA(0x65, true, false, Payload(1, 30, 1)));
  Bytes u1b = Rtp(101, 900, FuA(0x65, false, false, Payload(2, 30, 2)));
  Bytes u1c = Rtp(102, 900, FuA(0x65, false, true, Payload(3, 30, 3)));
  Bytes u2 = Rtp(103, 900, Payload(0x41, 12, 4));
  Bytes u3 = Rtp(104, 900, Payload(0x41, 14, 5), kMediaPt, true);
  Bytes fec = XorFec(7000, 900, 100, 0xE00000u, {u1a, u1b, u1c});
};

std::vector<std::uint16_t> SeqsOf(const RecordingSink& sink) {
  std::vector<std::uint16_t> seqs;
  for (const Delivered& d : sink.got) seqs.push_back(d.seq);
  return seqs;
}

// A unit rebuilt by FEC comes before the later units of its frame when
// decoding order is asked for, and after them otherwise.
TEST(DecodingOrder, UnitsWaitBehindAGapUntilFecFillsIt) {
  for (bool ordered : {false, true}) {
    SCOPED_TRACE(ordered ? "decoding order" : "completion order");
    TevRTPSessionOptions o = Defaults(0x5555);
    o.decodingOrder = ordered ? 1 : 0;
    RecordingSink sink;
    Session rx = Make(&sink, o);
    ASSERT_TRUE(rx);
    GappedFrame f;
    for (const Bytes* d : {&f.u1a, &f.u1c, &f.u2, &f.u3}) EXPECT_EQ(Feed(*rx, *d, 1), 0);
    EXPECT_EQ(SeqsOf(sink), (ordered ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{103, 104}));
    EXPECT_EQ(TevRTPIsFrameComplete(rx.get(), 900), 0);
    EXPECT_EQ(Feed(*rx, f.fec, 2), 0);
    EXPECT_EQ(SeqsOf(sink), ordered ? (std::vector<std::uint16_t>{100, 103, 104})
                                    : (std::vector<std::uint16_t>{103, 104, 100}));
    for (const Delivered& d : sink.got) EXPECT_EQ(d.type, packet_type_complete);
    EXPECT_EQ(TevRTPIsFrameComplete(rx.get(), 900), 1);
    EXPECT_EQ(Stats(rx.get()).framesCompleted, ordered ? 1u : 0u);
    // Nothing is held back any more: forcing the frame hands over nothing.
    EXPECT_EQ(rx->ForceHandoverFrame(900), 1);
    Lines();
  }
}

// Behind an unfilled gap the complete units wait for the host to force the
// frame out, and then come in sequence order behind the incomplete one.
TEST(DecodingOrder, ForcedFrameHandsOverWhatWaitsInOrder) {
  TevRTPSessionOptions o = Defaults(0x5555);
  o.decodingOrder = 1;
  RecordingSink sink;
  Session rx = Make(&sink, o);
  ASSERT_TRUE(rx);
  GappedFrame f;
  for (const Bytes* d : {&f.u1a, &f.u1c, &f.u2, &f.u3}) Feed(*rx, *d, 1);
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(rx->ForceHandoverFrame(900), 0);
  EXPECT_EQ(SeqsOf(sink), (std::vector<std::uint16_t>{100, 103, 104}));
  ASSERT_EQ(sink.got.size(), 3u);
  EXPECT_EQ(sink.got[0].type, packet_type_partial);
  EXPECT_EQ(sink.got[1].type, packet_type_complete);
  EXPECT_EQ(TevRTPIsFrameComplete(rx.get(), 900), 0);
  EXPECT_EQ(Stats(rx.get()).framesCompleted, 0u);
  Lines();
}

// A gap the frame's lifetime never fills leaves its complete units
// decodable: when the frame expires they reach the sink in sequence order,
// and the incomplete unit goes with the frame, as without decoding order.
TEST(DecodingOrder, ExpiringFrameReleasesItsWaitingCompleteUnits) {
  TevRTPSessionOptions o = Defaults(0x5555);
  o.decodingOrder = 1;
  o.frameLifetimeMs = 200;
  RecordingSink sink;
  Session rx = Make(&sink, o);
  ASSERT_TRUE(rx);
  GappedFrame f;
  for (const Bytes* d : {&f.u1a, &f.u1c, &f.u2, &f.u3}) EXPECT_EQ(Feed(*rx, *d, 1000), 0);
  EXPECT_TRUE(sink.got.empty());
  // At 1200 ms the frame is exactly its lifetime old and stays.
  EXPECT_EQ(Feed(*rx, Rtp(200, 1800, Payload(0x41, 10, 6), kMediaPt, false), 1200), 0);
  EXPECT_TRUE(sink.got.empty());
  EXPECT_EQ(Feed(*rx, Rtp(201, 1800, Payload(0x41, 10, 7), kMediaPt, false), 1201), 0);
  EXPECT_EQ(SeqsOf(sink), (std::vector<std::uint16_t>{103, 104}));
  for (const Delivered& d : sink.got) EXPECT_EQ(d.type, packet_type_complete);
  EXPECT_EQ(Stats(rx.get()).expiredFrames, 1u);
  EXPECT_EQ(Stats(rx.get()).framesCompleted, 0u);
  EXPECT_EQ(rx->ForceHandoverFrame(900), 1) << "the frame is gone";
  Lines();
}

struct StartCase {
  const char* name;
  bool previousMarkerHeld;  // the packet before the frame's lowest, marked
  bool released;
};

class DecodingOrderStart : public ::testing::TestWithParam<StartCase> {};

// A frame's start is known after the previous frame's marker packet; with
// that packet missing, the frame's own first packet might be lost too, so
// nothing of it is released until the host forces it.
TEST_P(DecodingOrderStart, IsKnownOnlyAfterThePreviousMarker) {
  const StartCase& c = GetParam();
  TevRTPSessionOptions o = Defaults(0x5555);
  o.decodingOrder = 1;
  RecordingSink sink;
  Session rx = Make(&sink, o);
  ASSERT_TRUE(rx);
  Feed(*rx, Rtp(50, 800, Payload(0x41, 10, 1)), 1);  // the first packet the session gets
  if (c.previousMarkerHeld) Feed(*rx, Rtp(51, 800, Payload(0x41, 10, 2), kMediaPt, true), 1);
  sink.got.clear();
  Feed(*rx, Rtp(52, 900, Payload(0x41, 10, 3), kMediaPt, true), 2);
  EXPECT_EQ(SeqsOf(sink), (c.released ? std::vector<std::uint16_t>{52} : std::vector<std::uint16_t>{}));
  EXPECT_EQ(TevRTPIsFrameComplete(rx.get(), 900), c.released ? 1 : 0);
  Lines();
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodingOrderStart,
                         ::testing::Values(StartCase{"AfterTheMarker", true, true},
                                           StartCase{"MarkerPacketMissing", false, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// Every datagram is counted as received and then once where it went.
TEST(SessionStatistics, CountEveryDatagramWhereItWent) {
  RecordingSink sink;
  Session rx = Documented(&sink);
  ASSERT_TRUE(rx);
  const Bytes a = Rtp(30, 700, FuA(0x65, true, false, Payload(1, 40, 1)));
  const Bytes b = Rtp(31, 700, FuA(0x65, false, true, Payload(2, 40, 2)), kMediaPt, true);
  const Bytes fec = XorFec(900, 700, 30, 0xC00000u, {a, b});
  Bytes shortFec(fec.begin(), fec.begin() + 20);
  Feed(*rx, a, 1);
  Feed(*rx, a, 1);                          // duplicate media
  Feed(*rx, fec, 1);                        // rebuilds b
  Feed(*rx, fec, 1);                        // rebuilds nothing, not kept: stored again
  Feed(*rx, b, 1);                          // duplicate of the rebuilt packet
  Feed(*rx, Bytes(5, 0x80), 1);             // malformed
  Feed(*rx, shortFec, 1);                   // malformed
  Feed(*rx, Rtp(40, 800, Payload(0x41, 5, 3), 77, true), 1);  // unknown type
  Feed(*rx, Rtp(41, 800, FuA(0x41, true, false, Payload(0x41, 5, 4))), 1);
  EXPECT_EQ(rx->ForceHandoverFrame(800), 0);
  const TevRTPSessionStatistics t = Stats(rx.get());
  EXPECT_EQ(t.receivedDatagrams, 9u);
  EXPECT_EQ(t.storedMediaPackets, 2u);
  EXPECT_EQ(t.duplicateMediaPackets, 2u);
  EXPECT_EQ(t.storedFecPackets, 2u);
  EXPECT_EQ(t.duplicateFecPackets, 0u);
  EXPECT_EQ(t.malformedDatagrams, 2u);
  EXPECT_EQ(t.unknownPayloadType, 1u);
  EXPECT_EQ(t.receivedDatagrams, t.storedMediaPackets + t.duplicateMediaPackets + t.storedFecPackets +
                                     t.duplicateFecPackets + t.malformedDatagrams + t.unknownPayloadType +
                                     t.filteredVersion + t.filteredSource);
  EXPECT_EQ(t.recoveredMediaPackets, 1u);
  EXPECT_EQ(t.deliveredUnits, 1u);
  EXPECT_EQ(t.deliveredPartialUnits, 1u);
  EXPECT_EQ(t.deliveredUnits + t.deliveredPartialUnits, sink.got.size());
  Lines();
}

// A host built with a shorter struct gets the counters its size reaches
// and not a byte more; its size field is left as it set it.
TEST(SessionStatistics, ShorterStructGetsWhatItsSizeReaches) {
  Session tx = Documented(nullptr);
  ASSERT_TRUE(tx);
  const Bytes nal = Payload(0x65, 100, 1);
  CTevRtpPacket p;
  ASSERT_EQ(tx->CreateSinglePacket(1, 100, const_cast<std::uint8_t*>(nal.data()), &p), 0);
  std::uint32_t words[4] = {12, 0xABABABABu, 0xABABABABu, 0xABABABABu};
  EXPECT_EQ(GetTevRTPSessionStatistics(tx.get(), reinterpret_cast<TevRTPSessionStatistics*>(words)), 0);
  EXPECT_EQ(words[0], 12u);
  EXPECT_EQ(words[1], 1u);  // createdMediaPackets
  EXPECT_EQ(words[2], 0u);  // createdFecPackets
  EXPECT_EQ(words[3], 0xABABABABu);
}

}  // namespace
}  // namespace rx_test
