// Helpers shared by the send-side session tests.
#ifndef TEVRTP_TESTS_SEND_TEST_UTIL_H
#define TEVRTP_TESTS_SEND_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "svc_session.h"
#include "tev_rtp_packet.h"
#include "captured_lines.h"

namespace send_test {

using Bytes = std::vector<std::uint8_t>;

// A NAL unit: header byte, then bytes 1, 2, 3 ... (mod 251, so runs do not
// repeat on 256-byte boundaries).
Bytes NalUnit(std::uint8_t header, int len);
// The packet's payload bytes (payload size of them).
Bytes PayloadOf(const CTevRtpPacket& p);
// The packet's bytes (packet size of them).
Bytes PacketOf(const CTevRtpPacket& p);
// The whole buffer.
Bytes BufferOf(CTevRtpPacket& p);
// A media packet in p: 12-byte header (V=2, PT 98, M as given), seq, ts,
// and payload_len payload bytes derived from seed.
void MakeMediaPacket(CTevRtpPacket& p, unsigned short seq, unsigned int ts, int payload_len, int seed,
                     bool marker = true);

// A pointer as trace lines print it ("0x" and lowercase hex).
std::string Ptr(const void* p);

// A session of the class the factory creates, with the trace lines of its
// construction cleared; tests take the lines of their own calls.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : session(nullptr, 0x11223344u) { tevrtp_test::ClearTraceLines(); }
  std::vector<tevrtp_test::CapturedLine> Lines() { return tevrtp_test::TakeTraceLines(); }
  static tevrtp_test::CapturedLine Error(const std::string& text) { return {0, "TEV Error: [TevRtp]: " + text}; }
  static tevrtp_test::CapturedLine Warning(const std::string& text) { return {1, "TEV Warning: [TevRtp]: " + text}; }
  static tevrtp_test::CapturedLine Info(const std::string& text) { return {2, "TEV Info: [TevRtp]: " + text}; }

  CMMRTPSession4SVC session;
};

}  // namespace send_test

namespace tevrtp_test {
// Readable failure output for whole-line comparisons.
inline void PrintTo(const CapturedLine& line, std::ostream* os) { *os << line.level << " \"" << line.text << "\""; }
}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_SEND_TEST_UTIL_H
