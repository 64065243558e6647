// Walking a compound packet.
#include "boundary_guard.h"
#include "rtcp_stack.h"

using tevrtp::ByteReader;

namespace {

constexpr int kZeroLength = -2;
constexpr int kOverrun = -3;

}  // namespace

// RFC 3550 section 6.1: packets back to back, each sized by its length field
// (words including the header here):
//  +----------------+----------------+----- ... ----+
//  | packet 1       | packet 2       |  packet n    |
//  +----------------+----------------+----- ... ----+
// Packets are handed over as they are found, so the sink has seen every one
// before a bad one; a packet that is not wholly within len is not handed
// over at all, and neither is a trailing piece too short for a header.
int CTevRTCPStack::SplitCompoundPacket(ITevRTCPPacketSink* sink, const unsigned char* buf, int len) {
  // The one operation that calls out: the host's sink.
  return tevrtp::GuardedCall("CTevRTCPStack::SplitCompoundPacket", -1, [&] {
    if (sink == nullptr || buf == nullptr || len <= 0) return -1;
    tevrtp::ReadCursor packets(ByteReader::FromInt(buf, len));
    while (packets.remaining() > 0) {
      const ByteReader rest = packets.Rest();
      if (!rest.Has(0, tevrtp::rtcp::kHeaderBytes)) return kOverrun;
      const std::size_t bytes = static_cast<std::size_t>(ReadLength(rest)) * 4u;
      if (bytes == 0) return kZeroLength;
      ByteReader packet(nullptr, 0);
      if (!packets.Bytes(bytes, &packet)) return kOverrun;
      sink->OnRTCPPacket(packet.data(), static_cast<int>(bytes));
    }
    return 0;
  });
}
