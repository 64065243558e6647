// XOR FEC generation: one parity packet over the media packets a mask selects.
#include "session_base.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "boundary_guard.h"
#include "packet_bytes.h"
#include "trace_line.h"
#include "xor_fec_header.h"

namespace {

constexpr int kFixedHeaderBytes = static_cast<int>(tevrtp::rtp::kFixedHeaderSize);
constexpr int kXorHeaderBytes = static_cast<int>(tevrtp::rtp::kXorFecHeaderSize);
// The parity starts behind the parity packet's RTP header and XOR FEC header.
constexpr int kParityOffset = kFixedHeaderBytes + kXorHeaderBytes;
constexpr int kMaxProtectedOffset = tevrtp::rtp::kXorMaskBits - 1;
constexpr int kMaxRecoverLength = 0xFFFF;

bool Selected(unsigned int mask, int index) { return ((mask >> (index % 32)) & 1u) != 0; }

// What the first pass learns about the selected packets.
struct XorSelection {
  int count = 0;            // packets selected
  int longest = 0;          // largest size behind the fixed header: the parity's length
  unsigned short base = 0;  // serially earliest sequence number: the SN base
  unsigned int latest = 0;  // serially latest timestamp: the parity packet's own
};

// The recovery values the parity packet carries, accumulated by XOR.
struct XorRecovery {
  bool pad = false;
  bool extension = false;
  int csrcCount = 0;
  bool marker = false;
  unsigned int payloadType = 0;
  unsigned int timestamp = 0;
  unsigned int length = 0;  // XOR of the lengths; only its low 16 bits travel
  unsigned int mask = 0;    // the numbers protected, as the mask field
};

// The recovery values of P, X, CC and M go into the parity packet's own RTP
// header, the rest into the XOR FEC header (xor_fec_header.h). Written
// through the buffer, so that any packet object the host passes gets the
// same bytes.
void WriteXorFecHeader(CTevRtpPacket& fec, unsigned short base, const XorRecovery& r) {
  fec.set_pad_flag(r.pad);
  fec.set_extension_flag(r.extension);
  fec.set_marker_flag(r.marker);
  fec.set_contrib_src_count(r.csrcCount);
  tevrtp::rtp::XorFecHeader header = tevrtp::rtp::XorFecHeader::In(tevrtp::PacketWriter(fec));
  header.set_sn_base(base);
  header.set_length_recovery(static_cast<std::uint16_t>(r.length));
  header.set_extension(false);
  header.set_pt_recovery(static_cast<std::uint8_t>(r.payloadType));
  header.set_mask(r.mask);
  header.set_ts_recovery(r.timestamp);
}

// The first pass: count, longest length, base and latest timestamp of the
// selected packets. False (with its error line) for a selected object that
// does not hold a fixed header, which has no recovery values and nothing
// behind them to protect, or that is longer than the 16-bit length
// recovery field can restore.
bool ScanSelection(CTevRtpPacket* packets, int packetNum, unsigned int mask, XorSelection* sel) {
  for (int i = 0; i < packetNum; ++i) {
    if (!Selected(mask, i)) continue;
    CTevRtpPacket& p = packets[i];
    const int size = p.get_packet_size();
    if (size < kFixedHeaderBytes || size > p.get_buffer_size() ||
        size - kFixedHeaderBytes > kMaxRecoverLength) {
      TEV_ERROR << "CMMRTPSessionBase::CreateXorFecPackets invalid packet, index = " << i << ", packetSize = " << size
                << ", bufferSize = " << p.get_buffer_size();
      return false;
    }
    const int len = size - kFixedHeaderBytes;
    const unsigned short seq = p.get_sequence_number();
    const unsigned int ts = p.get_timestamp();
    if (sel->count == 0) {
      sel->longest = len;
      sel->base = seq;
      sel->latest = ts;
    } else {
      if (len > sel->longest) sel->longest = len;
      if (CMMRTPSessionBase::compareSeq(seq, sel->base) < 0) sel->base = seq;
      if (CMMRTPSessionBase::compareTimestamp(ts, sel->latest) > 0) sel->latest = ts;
    }
    ++sel->count;
  }
  return true;
}

// The second pass: XORs every selected packet within the mask window into
// parity (which holds sel.longest bytes) and into the recovery values.
XorRecovery AccumulateParity(CTevRtpPacket* packets, int packetNum, unsigned int mask, const XorSelection& sel,
                             unsigned char* parity) {
  XorRecovery r;
  for (int i = 0; i < packetNum; ++i) {
    if (!Selected(mask, i)) continue;
    CTevRtpPacket& p = packets[i];
    const unsigned short seq = p.get_sequence_number();
    const int offset = static_cast<unsigned short>(seq - sel.base);
    if (offset > kMaxProtectedOffset) {
      TEV_WARNING << "CMMRTPSessionBase::CreateXorFecPackets sequence number slop over"
                  << ", baseSeq = " << sel.base << ", packetSeq = " << seq;
      continue;
    }
    const unsigned int bit = tevrtp::rtp::kXorMaskFirstBit >> offset;
    if ((r.mask & bit) != 0) {
      // A second copy would cancel the first out of the parity while the
      // mask still claims the number: a receiver missing it would rebuild
      // garbage. Protect it once.
      TEV_WARNING << "CMMRTPSessionBase::CreateXorFecPackets sequence number repeated"
                  << ", packetSeq = " << seq;
      continue;
    }
    const int len = p.get_packet_size() - kFixedHeaderBytes;
    r.mask |= bit;
    r.pad ^= p.get_pad_flag();
    r.extension ^= p.get_extension_flag();
    r.csrcCount ^= p.get_contrib_src_count();
    r.marker ^= p.get_marker_flag();
    r.payloadType ^= p.get_payload_type();
    r.timestamp ^= p.get_timestamp();
    r.length ^= static_cast<unsigned int>(len);
    CMMRTPSessionBase::xorBuffers(parity, parity, p.get_buffer() + kFixedHeaderBytes, len);
  }
  return r;
}

}  // namespace

// The parity packet: its RTP header, the XOR FEC header and the XOR of the
// selected packets' bytes behind their fixed headers, as long as the
// longest of them (a shorter one counts as padded with zeros).
int CMMRTPSessionBase::CreateXorFecPackets(CTevRtpPacket* pPacket, int packetNum, unsigned int mask,
                                           CTevRtpPacket* pFecPacket) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::CreateXorFecPackets", -1, [&] {
    if (pPacket == nullptr || pFecPacket == nullptr) {
      TEV_ERROR << "CMMRTPSessionBase::CreateXorFecPackets invalid parameter: pPacket = " << pPacket
                << ", pFecPacket = " << pFecPacket;
      return -1;
    }
    XorSelection sel;
    if (!ScanSelection(pPacket, packetNum, mask, &sel)) return -1;
    if (sel.count == 0) {
      TEV_ERROR << "CMMRTPSessionBase::CreateXorFecPackets invalid mask count"
                << ", mask = " << mask << ", count = " << sel.count;
      return -1;
    }
    const std::int64_t need = static_cast<std::int64_t>(kParityOffset) + sel.longest;
    if (pFecPacket->get_buffer() == nullptr || need > pFecPacket->get_buffer_size()) {
      TEV_ERROR << "CMMRTPSessionBase::CreateXorFecPackets fec packet buffer is too small, bufferSize = "
                << pFecPacket->get_buffer_size() << ", needSize = " << static_cast<int>(need);
      return -1;
    }

    CreatedFECPacketNumber += 1;
    CTevRtpPacket& fec = *pFecPacket;
    fec.reset();
    fec.set_version(2);
    fec.set_payload_type(config_.xorFecPayloadType);
    fec.set_sync_source(SourceID);
    fec.set_sequence_number(FECSequenceNumber);
    FECSequenceNumber = static_cast<unsigned short>(FECSequenceNumber + 1);
    fec.set_timestamp(sel.latest);
    fec.set_payload_size(sel.longest + kXorHeaderBytes);
    // Zeroed by the reset, and sel.longest bytes long by the check above.
    unsigned char* parity = fec.get_buffer() + kParityOffset;
    const XorRecovery r = AccumulateParity(pPacket, packetNum, mask, sel, parity);
    WriteXorFecHeader(fec, sel.base, r);
    return 0;
  });
}
