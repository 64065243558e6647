// Every result code the host guide's tables give, each as the call that
// must return it, through the shared library's exports: a code the guide
// states and the library does not return fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "receive_test_util.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_access_unit.h"
#include "tev_rtp_session_options.h"

namespace rx_test {
namespace {

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
using Session = std::unique_ptr<ITevRTPSession, SessionDeleter>;

Session Make(ITevRTPSessionSink* sink) {
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, sink, 0x99, 2);
  return Session(s);
}

Bytes& Nal() {
  static Bytes nal = Payload(0x65, 3000, 9);
  return nal;
}

int FuaOf(int len, int count) {
  Session s = Make(nullptr);
  std::vector<CTevRtpPacket> p(4);
  return s->CreateFuaPackets(1, len, Nal().data(), count, p.data());
}

int SingleInto(int len, int bufferSize) {
  Session s = Make(nullptr);
  CTevRtpPacket p(bufferSize);
  return s->CreateSinglePacket(1, len, Nal().data(), &p);
}

int StapaOf(std::vector<int> lens, int bufferSize) {
  Session s = Make(nullptr);
  const int count = static_cast<int>(lens.size());
  lens.push_back(1);  // the arrays are never null, even for no unit
  std::vector<unsigned char*> bufs(lens.size(), Nal().data());
  CTevRtpPacket p(bufferSize);
  return s->CreateStapaPacket(1, count, lens.data(), bufs.data(), &p);
}

int XorOver(int count, unsigned int mask, int fecSize) {
  Session s = Make(nullptr);
  std::vector<CTevRtpPacket> media(3);
  s->CreateFuaPackets(1, 3000, Nal().data(), 3, media.data());
  CRTPFECPacket fec(fecSize);
  return s->CreateXorFecPackets(media.data(), count, mask, &fec);
}

int RsOver(int k, int m, bool gap) {
  Session s = Make(nullptr);
  std::vector<CTevRtpPacket> media(3);
  s->CreateFuaPackets(1, 3000, Nal().data(), 3, media.data());
  if (gap) media[2].set_sequence_number(static_cast<unsigned short>(media[2].get_sequence_number() + 1));
  std::vector<CRTPRSPacket> fec(static_cast<std::size_t>(m < 1 ? 1 : m));
  return s->CreateRsFecPackets(media.data(), k, fec.data(), m);
}

int Input(const Bytes& d) {
  Session s = Make(nullptr);
  return s->InputReceivedData(const_cast<std::uint8_t*>(d.data()), static_cast<int>(d.size()), 1);
}

// An incomplete unit is left, or the frame's one unit was delivered whole.
int Handover(bool somethingLeft) {
  IdleSink sink;
  Session s = Make(&sink);
  const Bytes start = somethingLeft ? Rtp(5, 77, FuA(0x65, true, false, Payload(1, 20, 1)))
                                    : Rtp(5, 77, Payload(0x41, 20, 1), kMediaPt, true);
  s->InputReceivedData(const_cast<std::uint8_t*>(start.data()), static_cast<int>(start.size()), 1);
  return s->ForceHandoverFrame(77);
}

// RTCP: a compound split by a stack of one form.
class Sink : public ITevRTCPPacketSink {
 public:
  int OnRTCPPacket(const unsigned char*, int) override { return 0; }
};

int Split(bool rfc3550, const std::vector<std::uint8_t>& compound) {
  ITevRTCPStack* stack = nullptr;
  if (rfc3550) {
    CreateTevRTCPStackRfc3550(&stack);
  } else {
    CreateTevRTCPStack(&stack);
  }
  Sink sink;
  const int r = stack->SplitCompoundPacket(&sink, compound.data(), static_cast<int>(compound.size()));
  DestroyTevRTCPStack(stack);
  return r;
}

// SR + SDES built by a stack of one form, the SDES chunk of this SSRC and
// text length.
std::vector<std::uint8_t> SrAndSdes(bool rfc3550, std::uint32_t chunkSsrc = 0x1234, int textLen = 5) {
  ITevRTCPStack* stack = nullptr;
  if (rfc3550) {
    CreateTevRTCPStackRfc3550(&stack);
  } else {
    CreateTevRTCPStack(&stack);
  }
  const rtcp_sender_info_t info = {1, 2, 3, 4, 5};
  const rtcp_report_block_t noBlocks[1] = {};
  unsigned char sr[64], sdes[300], out[400];
  int srLen = 64, sdesLen = 300, outLen = 400;
  rtcp_sdes_chunk_t chunk{};
  chunk.ssrc = chunkSsrc;
  chunk.type = 1;
  chunk.length = static_cast<std::uint8_t>(textLen);
  std::memset(chunk.text, 'a', static_cast<std::size_t>(textLen));
  EXPECT_EQ(stack->BuildSRPacket(0x1234, &info, noBlocks, 0, sr, &srLen), 0);
  EXPECT_EQ(stack->BuildSDESPacket(&chunk, 1, sdes, &sdesLen), 0);
  const unsigned char* parts[2] = {sr, sdes};
  const int lens[2] = {srLen, sdesLen};
  EXPECT_EQ(stack->BuildCompoundPacket(parts, lens, 2, out, &outLen), 0);
  DestroyTevRTCPStack(stack);
  return std::vector<std::uint8_t>(out, out + outLen);
}

int OptionsOfSize(std::uint32_t size) {
  TevRTPSessionOptions o;
  InitTevRTPSessionOptions(&o);
  o.size = size;
  ITevRTPSession* s = nullptr;
  const int r = CreateTevRTPSessionWithOptions(&s, nullptr, &o);
  DestroyTevRTPSession(s);
  return r;
}

int StatisticsOfSize(std::uint32_t size) {
  Session s = Make(nullptr);
  TevRTPSessionStatistics t{};
  t.size = size;
  return GetTevRTPSessionStatistics(s.get(), &t);
}

int AccessUnit(std::vector<int> lens, int mtu, int capacity) {
  Session s = Make(nullptr);
  std::vector<unsigned char*> bufs(lens.size(), Nal().data());
  std::vector<CTevRtpPacket> p(static_cast<std::size_t>(capacity));
  return TevRTPPacketizeAccessUnit(s.get(), 1, static_cast<int>(lens.size()), lens.data(), bufs.data(), mtu,
                                   p.data(), capacity);
}

struct ResultCase {
  const char* name;
  std::function<int()> call;
  int expected;
};

class DocumentedResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(DocumentedResults, AreTheOnesReturned) {
  EXPECT_EQ(GetParam().call(), GetParam().expected);
  tevrtp_test::ClearTraceLines();
}

const Bytes kMedia = Rtp(1, 1, Payload(0x41, 10, 1), kMediaPt, true);

INSTANTIATE_TEST_SUITE_P(
    Session, DocumentedResults,
    ::testing::Values(
        ResultCase{"SingleBuilt", [] { return SingleInto(100, 1248); }, 0},
        ResultCase{"SingleNegativeLength", [] { return SingleInto(-1, 1248); }, -1},
        ResultCase{"SingleEmpty", [] { return SingleInto(0, 1248); }, -1},
        ResultCase{"SingleTooSmall", [] { return SingleInto(1237, 1248); }, -1},
        ResultCase{"StapaBuilt", [] { return StapaOf({5, 3}, 1248); }, 0},
        ResultCase{"StapaNoUnitHeaderAlone", [] { return StapaOf({}, 1248); }, 0},
        ResultCase{"StapaEmptyUnit", [] { return StapaOf({5, 0}, 1248); }, -1},
        ResultCase{"StapaUnitAbove65535", [] { return StapaOf({65536}, 70000); }, -1},
        ResultCase{"StapaTooSmall", [] { return StapaOf({600, 600}, 1213); }, -1},
        ResultCase{"FuaBuilt", [] { return FuaOf(3000, 3); }, 0},
        ResultCase{"FuaNegativeCountBuildsNothing", [] { return FuaOf(3000, -2); }, 0},
        ResultCase{"FuaEmptyUnit", [] { return FuaOf(0, 3); }, -1},
        ResultCase{"FuaCountZero", [] { return FuaOf(3000, 0); }, -1},
        ResultCase{"FuaFragmentTooLarge", [] { return FuaOf(3000, 2); }, -1},
        ResultCase{"XorBuilt", [] { return XorOver(3, 0x7, 1272); }, 0},
        ResultCase{"XorMaskSelectsNothing", [] { return XorOver(3, 0x8, 1272); }, -1},
        ResultCase{"XorFecPacketTooSmall", [] { return XorOver(3, 0x7, 100); }, -1},
        ResultCase{"RsBuilt", [] { return RsOver(3, 2, false); }, 0},
        ResultCase{"RsNegativeFecCount", [] { return RsOver(3, -1, false); }, -1},
        ResultCase{"RsNumbersNotConsecutive", [] { return RsOver(3, 1, true); }, -1},
        ResultCase{"InputMedia", [] { return Input(kMedia); }, 0},
        ResultCase{"InputShorterThanAHeader", [] { return Input(Bytes(11, 0x80)); }, -1},
        ResultCase{"InputUnknownType", [] { return Input(Rtp(1, 1, Payload(0x41, 4, 1), 77)); }, 1},
        ResultCase{"HandoverSomething", [] { return Handover(true); }, 0},
        ResultCase{"HandoverNothingLeft", [] { return Handover(false); }, 1},
        ResultCase{"HandoverUnknownFrame", [] { return Make(nullptr)->ForceHandoverFrame(5); }, 1},
        ResultCase{"OptionsSessionMade", [] { return OptionsOfSize(sizeof(TevRTPSessionOptions)); }, 0},
        ResultCase{"OptionsOfALaterSize", [] { return OptionsOfSize(sizeof(TevRTPSessionOptions) + 4); }, -1},
        ResultCase{"StatisticsCopied", [] { return StatisticsOfSize(8); }, 0},
        ResultCase{"StatisticsSizeBelow8", [] { return StatisticsOfSize(4); }, -1},
        ResultCase{"AccessUnitBuilt", [] { return AccessUnit({10, 4, 2000}, 1200, 3); }, 3},
        ResultCase{"AccessUnitTooFewPackets", [] { return AccessUnit({10, 4, 2000}, 1200, 2); }, -1}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Rtcp, DocumentedResults,
    ::testing::Values(
        ResultCase{"SplitNoBytes", [] { return Split(false, {}); }, -1},
        ResultCase{"SplitLengthZeroPacket", [] { return Split(false, {0x80, 200, 0, 0}); }, -2},
        ResultCase{"SplitRunsPastTheEnd", [] { return Split(false, {0x80, 201, 0, 9, 0, 0, 0, 1}); }, -3},
        ResultCase{"DocumentedReadsItsOwn", [] { return Split(false, SrAndSdes(false)); }, 0},
        ResultCase{"Rfc3550ReadsItsOwn", [] { return Split(true, SrAndSdes(true)); }, 0},
        // A documented SR is one word too long for the RFC 3550 reader, which
        // takes the SDES chunk's SSRC for the next header: lengths that do not
        // add up give -3; ones that do, -4 for a version other than 2, and 0
        // (a misread compound) when that header happens to be valid.
        ResultCase{"Rfc3550ReadingDocumentedLengthsOff", [] { return Split(true, SrAndSdes(false)); }, -3},
        ResultCase{"Rfc3550ReadingDocumentedVersionZero",
                   [] { return Split(true, SrAndSdes(false, 0x00CA0002u)); }, -4},
        ResultCase{"Rfc3550ReadingDocumentedMisread", [] { return Split(true, SrAndSdes(false, 0x80CA0002u)); }, 0},
        // The other way the SR is one word short: -3, 0 or -2 by the bytes.
        ResultCase{"DocumentedReadingRfc3550RunsPast", [] { return Split(false, SrAndSdes(true, 0x1234, 0)); }, -3},
        ResultCase{"DocumentedReadingRfc3550Misread", [] { return Split(false, SrAndSdes(true, 0x1234, 2)); }, 0},
        ResultCase{"DocumentedReadingRfc3550LengthZero",
                   [] { return Split(false, SrAndSdes(true, 0x1234, 6)); }, -2},
        ResultCase{"Rfc3550LoneFeedback", [] { return Split(true, {0x81, 205, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}); }, -4}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rx_test
