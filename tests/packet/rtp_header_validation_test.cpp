// RFC 3550 appendix A.1 header checks and their warning lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_lines.h"
#include "packet_test_util.h"
#include "rtp_fec_packet.h"
#include "tev_rtp_packet.h"

namespace {

using packet_test::Bytes;
using tevrtp_test::CapturedLine;

constexpr char kPrefix[] = "TEV Warning: [TevRtp]: rtp_header_validation: ";

struct ValidationCase {
  const char* name;
  Bytes packet;
  bool valid;
  std::vector<std::string> lines;  // whole warning lines, in order
};

Bytes Header(std::uint8_t byte0, std::uint8_t byte1, Bytes payload = {}) {
  Bytes b = {byte0, byte1, 0x00, 0x07, 0, 0, 0, 1, 0, 0, 0, 2};
  for (std::uint8_t v : payload) b.push_back(v);
  return b;
}

Bytes Padded(std::uint8_t last) {
  Bytes payload(20, 0xEE);
  payload.back() = last;
  return Header(0xA0, 0x60, payload);
}

std::string Line(const std::string& message) { return kPrefix + message; }

class RtpHeaderValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(RtpHeaderValidation, ResultAndWarningLines) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  const ValidationCase& c = GetParam();
  CTevRtpPacket p(const_cast<unsigned char*>(c.packet.data()), static_cast<int>(c.packet.size()));
  const auto before = packet_test::SnapshotOf(p);
  tevrtp_test::ClearTraceLines();
  EXPECT_EQ(p.validate(), c.valid);
  std::vector<CapturedLine> expected;
  for (const std::string& text : c.lines) expected.push_back({1, text});
  EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
  EXPECT_EQ(packet_test::SnapshotOf(p), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtpHeaderValidation,
    ::testing::Values(
        ValidationCase{"Plain", Header(0x80, 0x60, {1, 2, 3}), true, {}},
        ValidationCase{"Version1", Header(0x40, 0x60), false, {Line("v != 2")}},
        ValidationCase{"Version3", Header(0xC0, 0x60), false, {Line("v != 2")}},
        // An RTCP receiver report (PT 201) read as RTP: marker set, PT 73.
        ValidationCase{"RtcpWithMarker",
                       Header(0x80, 0xC9),
                       false,
                       {Line("payload-type invalid 73 - seq 7"),
                        "TEV Warning: [TevRtp]:  (RTCP packet on RTP port?)"}},
        ValidationCase{"RtcpWithoutMarker", Header(0x80, 0x4A), false, {Line("payload-type invalid 74 - seq 7")}},
        ValidationCase{"Type72", Header(0x80, 0x48), false, {Line("payload-type invalid 72 - seq 7")}},
        ValidationCase{"Type76", Header(0x80, 0x4C), false, {Line("payload-type invalid 76 - seq 7")}},
        ValidationCase{"Type71", Header(0x80, 0x47), true, {}},
        ValidationCase{"Type77", Header(0x80, 0x4D), true, {}},
        ValidationCase{"ShorterThanCsrcList", Header(0x81, 0x60), false,
                       {Line("packet length is smaller than the header")}},
        // X set, extension length 2 words: header 24 in a 16-byte packet.
        ValidationCase{"ShorterThanExtension", Header(0x90, 0x60, {0xBE, 0xDE, 0x00, 0x02}), false,
                       {Line("packet length is smaller than the header")}},
        ValidationCase{"PaddingFillsPayload", Padded(20), true, {}},
        ValidationCase{"PaddingPastPayload", Padded(21), false, {Line("padding greater than payload length")}},
        ValidationCase{"PaddingZero", Padded(0), false, {Line("padding zero")}},
        ValidationCase{"NoPaddingFlagIgnoresLastByte", Header(0x80, 0x60, {0, 0, 0, 0}), true, {}},
        // With P set and no payload the count is the last header byte (SSRC low byte 2 > room 0).
        ValidationCase{"PaddingWithEmptyPayload", Header(0xA0, 0x60), false,
                       {Line("padding greater than payload length")}}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

// Sizes left stale by a header change can put the "last payload byte"
// outside the buffer; the check must not read it.
TEST(RtpHeaderValidationBounds, PadCountOutsideTheBufferIsNotRead) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  CTevRtpPacket p(20);
  p.set_pad_flag(true);
  p.set_payload_size(8);  // packet 20 = the whole buffer
  p.set_contrib_src_count(1);  // header 16: the last payload byte would be at 23
  tevrtp_test::ClearTraceLines();
  EXPECT_FALSE(p.validate());
  const std::vector<CapturedLine> expected = {{1, Line("padding greater than payload length")}};
  EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
}

TEST(RtpHeaderValidationBounds, EmptyBufferFailsOnTheVersion) {
  CTevRtpPacket p(0);
  tevrtp_test::ClearTraceLines();
  EXPECT_FALSE(p.validate());
  const std::vector<CapturedLine> expected = {{1, Line("v != 2")}};
  EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
}

TEST(RtpHeaderValidationFec, UsesTheFixedTwelveByteHeader) {
  // CC = 5 would make an ordinary header 32 bytes, longer than the packet.
  Bytes bytes = Header(0x85, 0x6E, Bytes(18, 0));
  CRTPFECPacket fec(bytes.data(), static_cast<int>(bytes.size()));
  CTevRtpPacket plain(bytes.data(), static_cast<int>(bytes.size()));
  tevrtp_test::ClearTraceLines();
  EXPECT_TRUE(fec.validate());
  EXPECT_TRUE(tevrtp_test::TakeTraceLines().empty());
  EXPECT_FALSE(plain.validate());
  const std::vector<CapturedLine> expected = {{1, Line("packet length is smaller than the header")}};
  EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
}

}  // namespace
