// Helpers shared by the receive-side session tests: datagrams built byte by
// byte (RFC 3550 headers, RFC 6184 payloads, RFC 2733 XOR parity, RS parity
// through the codec), and a sink that copies what it is given.
#ifndef TEVRTP_TESTS_RECEIVE_TEST_UTIL_H
#define TEVRTP_TESTS_RECEIVE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "captured_lines.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace rx_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMediaPt = 98;
constexpr std::uint8_t kXorPt = 110;
constexpr std::uint8_t kRsPt = 111;
constexpr std::uint32_t kSsrc = 0x0A0B0C0Du;

// An RTP packet: V=2, no P/X/CC, the given marker, payload type, numbers.
Bytes Rtp(std::uint16_t seq, std::uint32_t ts, const Bytes& payload, std::uint8_t pt = kMediaPt,
          bool marker = false);
// A payload of n bytes whose first byte is first and the rest derived from seed.
Bytes Payload(std::uint8_t first, int n, int seed);
// FU-A payload: indicator, FU header (S/E bits, type of header), fragment bytes.
Bytes FuA(std::uint8_t nalHeader, bool start, bool end, const Bytes& fragment);
// RFC 2733 XOR FEC packet over the given protected packets (whole datagrams).
Bytes XorFec(std::uint16_t fecSeq, std::uint32_t ts, std::uint16_t snBase, std::uint32_t mask,
             const std::vector<Bytes>& protectedPackets);
// The m RS FEC packets of a block of k media datagrams (consecutive numbers
// from base), numbered fecSeq, fecSeq + 1, ..., encoded with the codec.
std::vector<Bytes> RsFec(std::uint16_t fecSeq, std::uint32_t ts, std::uint16_t base, const std::vector<Bytes>& media,
                         int m);
// Puts an RS header into a built RS packet (payload offsets 0-6).
void SetRsHeader(Bytes& packet, std::uint16_t base, std::uint16_t recoverLength, std::uint8_t index,
                 std::uint8_t count, std::uint8_t k);

// The payload of a delivered or stored packet, by its own sizes.
Bytes PayloadOf(CTevRtpPacket& p);
// Start code in front of bytes.
Bytes WithStartCode(const Bytes& nal);
Bytes Concat(const std::vector<Bytes>& parts);

struct Delivered {
  std::uint16_t seq;
  std::uint32_t ts;
  int type;
  Bytes payload;
  Bytes header;  // the header bytes, get_header_size() of them
};

// Copies every packet it receives.
class RecordingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override;
  std::vector<Delivered> got;
  std::vector<std::uint16_t> Seqs() const;
  // The NAL units delivered, start codes taken off; each delivery is
  // expected complete and behind a 4-byte start code.
  std::vector<Bytes> CompleteUnits() const;
};

// A sink that looks at nothing.
class IdleSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket*) override { return 0; }
};

int Feed(ITevRTPSession& session, Bytes datagram, unsigned int time);

tevrtp_test::CapturedLine Error(const std::string& text);
tevrtp_test::CapturedLine Warning(const std::string& text);
tevrtp_test::CapturedLine Info(const std::string& text);
std::vector<tevrtp_test::CapturedLine> Lines();

}  // namespace rx_test

namespace tevrtp_test {
inline void PrintTo(const CapturedLine& line, std::ostream* os) { *os << line.level << " \"" << line.text << "\""; }
}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RECEIVE_TEST_UTIL_H
