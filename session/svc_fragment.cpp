// FU-A reassembly of the SVC session: where NAL units start and end among
// the stored packets, and the joining of a unit's fragments into one NAL
// unit behind a start code.
#include "mmrtp_session_svc.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "receive_caps.h"
#include "svc_output.h"
#include "trace_line.h"

namespace {

constexpr std::uint8_t kFuStartBit = 0x80;
constexpr std::uint8_t kFuEndBit = 0x40;
constexpr std::size_t kFuHeaderBytes = 2;

/*
 * RFC 6184 section 5.8, FU-A: the FU indicator and the FU header open the
 * payload, the fragment's bytes follow.
 * +---------------+---------------+
 * |0|1|2|3|4|5|6|7|0|1|2|3|4|5|6|7|
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |F|NRI|  Type   |S|E|R|  Type   |
 * +---------------+---------------+
 *   FU indicator     FU header
 * True when the packet has both bytes; a shorter FU-A packet has no FU
 * header and neither starts nor ends a unit.
 */
bool ReadFuBytes(CTevRtpPacket& packet, std::uint8_t* indicator, std::uint8_t* header) {
  const tevrtp::ByteReader payload = tevrtp::PayloadBytes(packet);
  return payload.U8(0, indicator) && payload.U8(1, header);
}

// Whether the stored packet opens (bit kFuStartBit) or closes (kFuEndBit)
// a NAL unit: single NAL unit and STAP-A packets are units of their own.
int HasUnitBoundary(CTevRtpPacket* packet, std::uint8_t fuBit) {
  if (packet == nullptr) return 0;
  std::uint8_t t = 0;
  if (!tevrtp::ReadNalType(*packet, &t)) return 0;
  if ((t >= 1 && t <= 23) || t == CMMRTPSession4SVC::kNalTypeStapA) return 1;
  if (t != CMMRTPSession4SVC::kNalTypeFuA) return 0;
  std::uint8_t indicator = 0;
  std::uint8_t header = 0;
  if (!ReadFuBytes(*packet, &indicator, &header)) return 0;
  return (header & fuBit) != 0 ? 1 : 0;
}

// The fragment's bytes behind the two FU bytes; empty for a packet too
// short to have any.
tevrtp::ByteReader FragmentBytes(CTevRtpPacket& packet) {
  const tevrtp::ByteReader payload = tevrtp::PayloadBytes(packet);
  if (payload.size() < kFuHeaderBytes) return tevrtp::ByteReader(nullptr, 0);
  return payload.Sub(kFuHeaderBytes, payload.size() - kFuHeaderBytes);
}

int RunLength(unsigned short start, unsigned short end) {
  return static_cast<int>(static_cast<unsigned short>(end - start)) + 1;
}

}  // namespace

int CMMRTPSession4SVC::isUnitStart(unsigned short seq) { return HasUnitBoundary(getMediaPacket(seq), kFuStartBit); }

int CMMRTPSession4SVC::isUnitEnd(unsigned short seq) { return HasUnitBoundary(getMediaPacket(seq), kFuEndBit); }

int CMMRTPSession4SVC::findUnitStartSeq(unsigned short seq, unsigned short* start) {
  tevrtp::ReceiveWalks* walks = referenceWalks();
  return walks != nullptr ? walks->UnitStart(*this, seq, start) : indexedUnitStartSeq(seq, start);
}

int CMMRTPSession4SVC::findUnitEndSeq(unsigned short seq, unsigned short* end) {
  tevrtp::ReceiveWalks* walks = referenceWalks();
  return walks != nullptr ? walks->UnitEnd(*this, seq, end) : indexedUnitEndSeq(seq, end);
}

int CMMRTPSession4SVC::getFUPacketsInfoBySeq(unsigned short seq, int* complete, unsigned short* start,
                                             unsigned short* end) {
  *complete = 0;
  *start = 0;
  *end = 0;
  CTevRtpPacket* packet = getMediaPacket(seq);
  if (packet == nullptr) return 1;
  unit_info_t* unit = getUnitInfo(packet->get_timestamp(), seq);
  if (unit == nullptr) return 1;
  *start = unit->startSeq;
  *end = static_cast<unsigned short>(unit->startSeq + unit->packetCount - 1);
  *complete = unit->complete;
  return 0;
}

void CMMRTPSession4SVC::combineFUPacket(CTevRtpPacket* packet) {
  int complete = 0;
  unsigned short start = 0;
  unsigned short end = 0;
  if (getFUPacketsInfoBySeq(packet->get_sequence_number(), &complete, &start, &end) != 0 || complete == 0) return;
  deliveFUPacket(start, end, complete);
}

void CMMRTPSession4SVC::forceHandoverFUPacket(CTevRtpPacket* packet) {
  int complete = 0;
  unsigned short start = 0;
  unsigned short end = 0;
  if (getFUPacketsInfoBySeq(packet->get_sequence_number(), &complete, &start, &end) != 0) return;
  deliveFUPacket(start, end, complete);
}

int CMMRTPSession4SVC::getFUPacketsPayloadSize(unsigned short start, unsigned short end) {
  const int n = RunLength(start, end);
  long long total = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned short s = static_cast<unsigned short>(start + i);
    CTevRtpPacket* packet = getMediaPacket(s);
    if (packet == nullptr) {
      TEV_WARNING << "CMMRTPSession4SVC::getFUPacketsPayloadSize can't find packet, seq = " << s;
      break;
    }
    total += static_cast<long long>(FragmentBytes(*packet).size());
  }
  // A unit larger than any picture is joined only up to the bound.
  return static_cast<int>(std::min<long long>(total, tevrtp::kMaxUnitBytes));
}

void CMMRTPSession4SVC::deliveFUPacket(unsigned short start, unsigned short end, int complete) {
  CTevRtpPacket* first = getMediaPacket(start);
  std::uint8_t indicator = 0;
  std::uint8_t header = 0;
  if (first == nullptr || !ReadFuBytes(*first, &indicator, &header)) return;
  const int size = getFUPacketsPayloadSize(start, end) + static_cast<int>(tevrtp::kStartCodeBytes) + 1;
  CTevRtpPacket* out = output_.For(*first, size);
  out->set_payload_size(size);
  const tevrtp::ByteWriter writer = tevrtp::PacketBufferWriter(*out);
  std::size_t at = static_cast<std::size_t>(out->get_header_size());
  writer.Copy(at, CMMRTPSession4SVC::START_CODE, tevrtp::kStartCodeBytes);
  at += tevrtp::kStartCodeBytes;
  writer.U8(at++, static_cast<std::uint8_t>((indicator & 0xE0) | (header & tevrtp::kNalTypeMask)));
  const int n = RunLength(start, end);
  for (int i = 0; i < n; ++i) {
    const unsigned short s = static_cast<unsigned short>(start + i);
    CTevRtpPacket* packet = getMediaPacket(s);
    if (packet == nullptr) {
      TEV_WARNING << "CMMRTPSession4SVC::deliveFUPacket can't find packet, seq = " << s;
      break;
    }
    const tevrtp::ByteReader fragment = FragmentBytes(*packet);
    if (!writer.Copy(at, fragment.data(), fragment.size())) {
      TEV_WARNING << "CMMRTPSession4SVC::deliveFUPacket unit is larger than the bound, cut at seq = " << s
                  << ", maxBytes = " << tevrtp::kMaxUnitBytes;
      complete = 0;
      out->set_payload_size(static_cast<int>(at) - out->get_header_size());
      break;
    }
    at += fragment.size();
  }
  if (complete != 0) out->set_packet_type(packet_type_complete);
  delivePacket(out);
}
