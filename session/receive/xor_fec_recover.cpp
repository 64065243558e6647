// XOR FEC recovery: rebuilds the one missing packet among those an XOR FEC
// packet protects, from the FEC packet and the protected packets at hand.
#include "session_base.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "packet_bytes.h"
#include "trace_line.h"
#include "xor_fec_header.h"

namespace {

using tevrtp::rtp::XorFecHeader;

constexpr int kMaskBits = tevrtp::rtp::kXorMaskBits;
constexpr int kFixedHeaderBytes = static_cast<int>(tevrtp::rtp::kFixedHeaderSize);
// Where the parity starts: behind the RTP header and the XOR FEC header.
constexpr std::size_t kParityOffset = tevrtp::rtp::kFixedHeaderSize + tevrtp::rtp::kXorFecHeaderSize;

// The XOR FEC header of a parity packet, not whole when the packet is too
// short to hold it. Its E bit is not used.
XorFecHeader HeaderOfParity(CTevRtpPacket& fec) { return XorFecHeader::In(tevrtp::PacketContent(fec)); }

unsigned short ProtectedSeq(const XorFecHeader& h, int i) { return static_cast<unsigned short>(h.sn_base() + i); }

// The recovery values that the FEC packet starts and each source cancels.
struct XorAccumulator {
  bool p, x, m;
  int cc;
  unsigned int pt, ts, length;

  void Add(CTevRtpPacket& packet) {
    p ^= packet.get_pad_flag();
    x ^= packet.get_extension_flag();
    cc ^= packet.get_contrib_src_count();
    m ^= packet.get_marker_flag();
    pt ^= packet.get_payload_type();
    ts ^= packet.get_timestamp();
    length ^= static_cast<unsigned int>(packet.get_packet_size() - kFixedHeaderBytes);
  }
};

// XORs the bytes behind the fixed header of source into the room of
// the packet being rebuilt; a longer source is cut to the room.
void XorIntoRoom(unsigned short seq, unsigned char* dst, int room, CTevRtpPacket& source) {
  const tevrtp::ByteReader tail = tevrtp::PacketContent(source).From(tevrtp::rtp::kFixedHeaderSize);
  int len = static_cast<int>(tail.size());
  if (len > room) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacket recovered packet size is too small, recoveredSeq = "
                << static_cast<unsigned int>(seq) << ", recoveredLen = " << room << ", recoverLen = " << len;
    len = room;
  }
  CMMRTPSessionBase::xorBuffers(dst, dst, tail.data(), len);
}

// Writes the rebuilt header and sizes the packet from the recovered length.
// A length that the buffer cannot hold, or that falls short of the rebuilt
// header, can only come from a damaged FEC packet: the packet is deleted
// and null returned rather than given a size beyond its buffer.
CTevRtpPacket* FinishRebuilt(unsigned short seq, CTevRtpPacket& fec, const XorAccumulator& acc,
                             CTevRtpPacket* rebuilt) {
  rebuilt->set_version(2);
  rebuilt->set_pad_flag(acc.p);
  rebuilt->set_extension_flag(acc.x);
  rebuilt->set_contrib_src_count(acc.cc);
  rebuilt->set_marker_flag(acc.m);
  rebuilt->set_payload_type(acc.pt);
  rebuilt->set_sequence_number(seq);
  rebuilt->set_timestamp(acc.ts);
  rebuilt->set_sync_source(fec.get_sync_source());
  const int room = rebuilt->get_buffer_size() - kFixedHeaderBytes;
  const int header = rebuilt->get_header_size();
  if (acc.length > static_cast<unsigned int>(room) ||
      static_cast<int>(acc.length) + kFixedHeaderBytes < header || !tevrtp::HeaderOf(*rebuilt).covers_its_fields()) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacket recovered length is invalid, recoveredSeq = "
                << static_cast<unsigned int>(seq) << ", recoveredLen = " << acc.length << ", roomLen = " << room
                << ", headerSize = " << header;
    delete rebuilt;
    return nullptr;
  }
  rebuilt->set_payload_size(static_cast<int>(acc.length) + kFixedHeaderBytes - header);
  return rebuilt;
}

}  // namespace

void CMMRTPSessionBase::recoverPacketWithXORFEC(CTevRtpPacket* fecPacket, int* pKeep) {
  *pKeep = 0;
  if (fecPacket == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::recoverPacketWithXORFEC invalid parameter: fecPacket = " << fecPacket;
    return;
  }
  const XorFecHeader h = HeaderOfParity(*fecPacket);
  if (!h.whole()) return;
  int protectedCount = 0;
  int presentCount = 0;
  unsigned short missingSeq = 0;
  for (int i = 0; i < kMaskBits; ++i) {
    if (!h.protects(i)) continue;
    ++protectedCount;
    const unsigned short s = ProtectedSeq(h, i);
    if (getPresentPacket(s) != nullptr) {
      ++presentCount;
    } else {
      missingSeq = s;
    }
  }
  const int missing = protectedCount - presentCount;
  if (missing == 0) return;
  if (missing >= 2) {
    noteFECWaiting(h.sn_base(), kMaskBits, 0, 0);
    *pKeep = 1;
    return;
  }
  std::unique_ptr<CTevRtpPacket> rebuilt(recoverPacket(missingSeq, fecPacket));
  if (rebuilt == nullptr) return;
  if (rebuilt->get_sequence_number() != missingSeq) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithXORFEC recover seq number is differ with request"
                << ", recoveredSeq = " << rebuilt->get_sequence_number() << ", requestSeq = " << missingSeq;
    return;
  }
  TEV_INFO << "CMMRTPSessionBase::recoverPacketWithXORFEC recoveredSeq = " << rebuilt->get_sequence_number()
           << ", recoveredTS = " << rebuilt->get_timestamp() << ", sourceID = " << SourceID;
  storeRecoveredPacket(missingSeq, rebuilt.release());
}

CTevRtpPacket* CMMRTPSessionBase::recoverPacket(unsigned short seq, CTevRtpPacket* fecPacket) {
  if (fecPacket == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::recoverPacket invalid parameter: fecPacket = " << fecPacket;
    return nullptr;
  }
  const XorFecHeader h = HeaderOfParity(*fecPacket);
  if (!h.whole()) return nullptr;
  std::array<unsigned short, kMaskBits> present{};
  int presentCount = 0;
  for (int i = 0; i < kMaskBits; ++i) {
    const unsigned short s = ProtectedSeq(h, i);
    if (h.protects(i) && getPresentPacket(s) != nullptr) present[presentCount++] = s;
  }

  const int packetLen = fecPacket->get_packet_size() - kFixedHeaderBytes;
  CTevRtpPacket* rebuilt = new (std::nothrow) CTevRtpPacket(packetLen);
  if (rebuilt == nullptr || rebuilt->get_buffer() == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::recoverPacket create packet failed" << ", recoverSeq = "
              << static_cast<unsigned int>(seq) << ", packetLen = " << packetLen;
    delete rebuilt;
    return nullptr;
  }
  rebuilt->reset();
  XorAccumulator acc{fecPacket->get_pad_flag(), fecPacket->get_extension_flag(), fecPacket->get_marker_flag(),
                     fecPacket->get_contrib_src_count(), h.pt_recovery(), h.ts_recovery(), h.length_recovery()};
  const int room = rebuilt->get_buffer_size() - kFixedHeaderBytes;
  unsigned char* dst = rebuilt->get_buffer() + kFixedHeaderBytes;
  // The parity behind the two headers is exactly room long.
  const tevrtp::ByteReader fecPayload = tevrtp::PacketContent(*fecPacket).From(kParityOffset);
  xorBuffers(dst, dst, fecPayload.data(), std::min(room, static_cast<int>(fecPayload.size())));
  for (int i = 0; i < presentCount; ++i) {
    const unsigned short s = present[i];
    CTevRtpPacket* source = getPresentPacket(s);
    if (source == nullptr) continue;
    acc.Add(*source);
    XorIntoRoom(seq, dst, room, *source);
  }
  return FinishRebuilt(seq, *fecPacket, acc, rebuilt);
}

