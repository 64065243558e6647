// Replays of inputs the fuzzers found, each reduced to the calls that
// matter. Every packet must describe its own memory: packet size = header
// size + payload size within the buffer, and a delivered payload opens with a
// start code.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

// Checks each delivered packet the way a careful host would read it.
class ValidatingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override {
    ++deliveries;
    int buffer = packet->get_buffer_size();
    int size = packet->get_packet_size();
    int header = packet->get_header_size();
    int payload = packet->get_payload_size();
    std::ostringstream what;
    what << "seq " << packet->get_sequence_number() << ": buffer " << buffer << ", packet " << size
         << ", header " << header << ", payload " << payload;
    if (size < 0 || size > buffer || payload < 0 || header + payload != size) {
      problems.push_back("sizes disagree, " + what.str());
      return 0;
    }
    const unsigned char* p = packet->get_payload_ptr();
    if (payload > 0 && (payload < 4 || p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 1)) {
      problems.push_back("no start code, " + what.str());
    }
    return 0;
  }
  int deliveries = 0;
  std::vector<std::string> problems;
};

struct Step {
  Bytes datagram;      // empty: a forced handover of `timestamp` instead
  uint32_t timestamp;  // for a handover
  uint32_t arrival_ms;
  int result;          // what the call returns: -1 for a refused datagram, 1 for
                       // a handover that finds nothing left to hand over
};

struct RegressionCase {
  const char* name;
  std::vector<Step> steps;
  int deliveries;  // packets the sink is handed in all
};

void PrintTo(const RegressionCase& c, std::ostream* os) { *os << c.name; }

// Byte 0 0xB0 (X set) with an extension length of 0xFFFF: 4 + 4 * 0xFFFF
// wraps the 16-bit extension part of the header size to 0, so the header
// ends after 12 bytes and the "extension header" is the payload, a single
// NAL unit of type 2. Writing the start code in front of it on delivery
// turns the length field into 0x0001 and the delivered header into 20 bytes,
// so the host would read 8 bytes past the packet. Its header claims more
// than the datagram holds, so it is refused and nothing is delivered.
const RegressionCase kWrappedExtensionLength{
    "WrappedExtensionLength",
    {{{0xB0, 0x62, 0x12, 0x34, 0x00, 0x00, 0x0B, 0xB8, 0x5E, 0xC0, 0xDE, 0x01,  //
       0x22, 0xFF, 0xFF, 0xFF},
      0, 1000, -1},
     {{}, 3000, 1010, 1}},
    0};

// The same bytes with X clear: a single NAL unit of type 2 that reaches the
// sink, so that the sink's checks are seen to run on what is delivered.
const RegressionCase kSameBytesWithoutExtension{
    "SameBytesWithoutExtension",
    {{{0xA0, 0x62, 0x12, 0x34, 0x00, 0x00, 0x0B, 0xB8, 0x5E, 0xC0, 0xDE, 0x01,  //
       0x22, 0xFF, 0xFF, 0xFF},
      0, 1000, 0},
     {{}, 3000, 1010, 1}},
    1};

class FuzzRegression : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(FuzzRegression, DeliveredPacketsDescribeTheirOwnBytes) {
  ValidatingSink sink;
  SessionHandle session(&sink, 0x5EC0DE01);
  int step = 0;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE(::testing::Message() << "step " << step++);
    if (s.datagram.empty()) {
      EXPECT_EQ(s.result, session->ForceHandoverFrame(s.timestamp));
      continue;
    }
    Bytes copy(s.datagram);
    EXPECT_EQ(s.result, session->InputReceivedData(copy.data(), static_cast<int>(copy.size()), s.arrival_ms));
  }
  EXPECT_EQ(GetParam().deliveries, sink.deliveries);
  for (const std::string& p : sink.problems) ADD_FAILURE() << p;
  DropTraceLines();
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzRegression, ::testing::Values(kWrappedExtensionLength, kSameBytesWithoutExtension),
                         [](const ::testing::TestParamInfo<RegressionCase>& info) {
                           return std::string(info.param.name);
                         });

// The packet fuzzer: a CSRC added to a packet whose extension length wraps
// the header size to 12 (X set, length 0xFFFF) moved nothing, yet the header
// measured afterwards took in the extension's 4 bytes past the grown list:
// packet size 64 in a 60-byte buffer, which any reader of packet size bytes
// would overrun.
TEST(FuzzRegressionPacket, CsrcAddedInFrontOfAWrappedExtensionStaysInsideTheBuffer) {
  CTevRtpPacket p(60);
  p.set_extension_flag(true);
  p.get_buffer()[14] = 0xFF;  // extension length 0xFFFF
  p.get_buffer()[15] = 0xFF;
  ASSERT_EQ(12, p.get_header_size());
  p.set_contrib_source(11, 0xAABBCCDD);
  EXPECT_LE(p.get_packet_size(), p.get_buffer_size());
  EXPECT_LE(p.get_header_size() + p.get_payload_size(), p.get_buffer_size());
}

}  // namespace
}  // namespace tevrtp_robust
