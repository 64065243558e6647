// Walking a compound packet.
#include "boundary_guard.h"
#include "rtcp_stack.h"

using tevrtp::ByteReader;
namespace rtcp = tevrtp::rtcp;

namespace {

constexpr int kZeroLength = -2;
constexpr int kOverrun = -3;
constexpr int kRejected = -4;

}  // namespace

// RFC 3550 appendix A.2, the checks a receiver makes on a compound packet
// before using any of it: every packet of version 2; the first one an SR or
// RR; the padding bit on the last one only; the lengths adding up to the
// datagram exactly.
int CTevRTCPStack::CheckCompound(const ByteReader& all) const {
  tevrtp::ReadCursor packets(all);
  while (packets.remaining() > 0) {
    const ByteReader rest = packets.Rest();
    if (!rest.Has(0, rtcp::kHeaderBytes)) return kOverrun;
    const std::size_t bytes = Form().PacketBytes(ReadLength(rest));
    if (bytes > rest.size()) return kOverrun;
    if (ReadVersion(rest) != 2) return kRejected;
    const std::uint8_t type = ReadType(rest);
    if (packets.position() == 0 && type != rtcp::kTypeSR && type != rtcp::kTypeRR) return kRejected;
    if (ReadPadding(rest) == 1 && bytes != rest.size()) return kRejected;
    packets.Skip(bytes);
  }
  return 0;
}

// RFC 3550 section 6.1: packets back to back, each sized by its length field
// (as the form counts it):
//  +----------------+----------------+----- ... ----+
//  | packet 1       | packet 2       |  packet n    |
//  +----------------+----------------+----- ... ----+
// In the documented form packets are handed over as they are found, so the
// sink has seen every one before a bad one; the RFC 3550 form checks the
// whole compound first and hands over nothing of one that fails. A packet
// that is not wholly within len is never handed over, and neither is a
// trailing piece too short for a header.
int CTevRTCPStack::SplitCompoundPacket(ITevRTCPPacketSink* sink, const unsigned char* buf, int len) {
  // The one operation that calls out: the host's sink.
  return tevrtp::GuardedCall("CTevRTCPStack::SplitCompoundPacket", -1, [&] {
    if (sink == nullptr || buf == nullptr || len <= 0) return -1;
    const ByteReader all = ByteReader::FromInt(buf, len);
    if (Form().ChecksCompound()) {
      const int rejected = CheckCompound(all);
      if (rejected != 0) return rejected;
    }
    tevrtp::ReadCursor packets(all);
    while (packets.remaining() > 0) {
      const ByteReader rest = packets.Rest();
      if (!rest.Has(0, rtcp::kHeaderBytes)) return kOverrun;
      const std::size_t bytes = Form().PacketBytes(ReadLength(rest));
      if (bytes == 0) return kZeroLength;
      ByteReader packet(nullptr, 0);
      if (!packets.Bytes(bytes, &packet)) return kOverrun;
      sink->OnRTCPPacket(packet.data(), static_cast<int>(bytes));
    }
    return 0;
  });
}
