// Delivery of the SVC session: stored RTP packets become NAL units in
// byte-stream form, each behind a start code. Single NAL unit packets go
// out at once, STAP-A packets are split into their units, FU-A fragments are
// joined (svc_fragment.cpp).
#include "mmrtp_session_svc.h"

#include <cstdint>
#include <memory>

#include "svc_output.h"
#include "trace_line.h"

namespace {

// A unit of an aggregation packet takes its size field and at least one
// header byte.
constexpr int kUnitMinBytes = 3;

// Walks the units of one STAP-A payload; the fields are those the
// splitters' warnings print.
struct AggregationWalk {
  tevrtp::ByteReader payload;
  std::size_t pos = 1;  // behind the STAP-A header byte
  int payloadSize = 0;  // payload bytes not yet read
  int unitCount = 0;
  unsigned short seq = 0;

  explicit AggregationWalk(CTevRtpPacket& packet)
      : payload(tevrtp::PayloadBytes(packet)),
        payloadSize(static_cast<int>(payload.size()) - 1),
        seq(packet.get_sequence_number()) {}

  // Room for every unit of one byte or more once each 2-byte size field
  // has become a 4-byte start code.
  int OutputRoom() const { return payloadSize > 0 ? payloadSize + 2 * (payloadSize / 3) : 0; }
};

enum class UnitStep { kStop, kUnit, kSkip };

/*
 * RFC 6184 section 5.7.1, STAP-A: behind the one-byte STAP-A NAL header,
 * units as
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |         NALU 1 Size           | NALU 1 HDR    | NALU 1 Data   |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * Takes the next unit's size field. kUnit: *unitSize bytes at walk.pos
 * form the unit (cut to what is left when the field says more, *whole then
 * false). kSkip: a size field of 0, which holds no NAL unit. kStop: the
 * payload is used up or too short for another unit.
 */
UnitStep NextUnit(AggregationWalk& walk, const char* who, int* unitSize, bool* whole) {
  if (walk.payloadSize < 1) return UnitStep::kStop;
  walk.unitCount += 1;
  std::uint16_t size = 0;
  if (walk.payloadSize < kUnitMinBytes || !walk.payload.U16(walk.pos, &size)) {
    TEV_WARNING << who << " payload size is smaller than unit min bytes" << ", Seq = " << walk.seq
                << ", unitCount = " << walk.unitCount << ", payloadSize = " << walk.payloadSize;
    return UnitStep::kStop;
  }
  walk.payloadSize -= 2;
  walk.pos += 2;
  *unitSize = size;
  if (walk.payloadSize < *unitSize) {
    TEV_WARNING << who << " payload size is smaller than unit size" << ", Seq = " << walk.seq
                << ", unitCount = " << walk.unitCount << ", unitSize = " << *unitSize
                << ", payloadSize = " << walk.payloadSize;
    *unitSize = walk.payloadSize;
    *whole = false;
  }
  if (*unitSize == 0) {
    TEV_WARNING << who << " unit size is zero" << ", Seq = " << walk.seq << ", unitCount = " << walk.unitCount
                << ", payloadSize = " << walk.payloadSize;
    return UnitStep::kSkip;
  }
  return UnitStep::kUnit;
}

// Writes the start code and the unit at offset of out's payload; false
// (nothing written) when it would not fit.
bool WriteUnit(CTevRtpPacket& out, std::size_t offset, const AggregationWalk& walk, int unitSize) {
  const tevrtp::ByteWriter writer = tevrtp::PacketBufferWriter(out);
  const std::size_t at = static_cast<std::size_t>(out.get_header_size()) + offset;
  const tevrtp::ByteReader unit = walk.payload.Sub(walk.pos, static_cast<std::size_t>(unitSize));
  if (unit.size() != static_cast<std::size_t>(unitSize) || !writer.Has(at, tevrtp::kStartCodeBytes + unit.size())) {
    return false;
  }
  writer.Copy(at, CMMRTPSession4SVC::START_CODE, tevrtp::kStartCodeBytes);
  writer.Copy(at + tevrtp::kStartCodeBytes, unit.data(), unit.size());
  return true;
}

}  // namespace

void CMMRTPSession4SVC::dealPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::dealPacket invalid parameter: packet = " << packet;
    return;
  }
  std::uint8_t t = 0;
  if (!tevrtp::ReadNalType(*packet, &t)) {
    // No NAL header byte: nothing to deliver; the packet stays stored.
    TEV_WARNING << "CMMRTPSession4SVC::dealPacket payload is empty, Seq = " << packet->get_sequence_number();
    return;
  }
  if (t >= 1 && t <= 23) {
    deliveSinglePacket(packet);
  } else if (t == kNalTypeStapA) {
    splitAUPacketEx(packet);
  } else if (t == kNalTypeFuA) {
    combineFUPacket(packet);
  } else {
    TEV_WARNING << "CMMRTPSession4SVC::dealPacket payload type is unknown, type = " << static_cast<int>(t);
  }
}

void CMMRTPSession4SVC::forceHandoverPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::forceHandoverPacket invalid parameter: packet = " << packet;
    return;
  }
  std::uint8_t t = 0;
  if (!tevrtp::ReadNalType(*packet, &t)) {
    TEV_WARNING << "CMMRTPSession4SVC::forceHandoverPacket payload is empty, Seq = "
                << packet->get_sequence_number();
    return;
  }
  if (t >= 1 && t <= 23) {
    deliveSinglePacket(packet);
  } else if (t == kNalTypeStapA) {
    splitAUPacket(packet);
  } else if (t == kNalTypeFuA) {
    forceHandoverFUPacket(packet);
  } else {
    TEV_WARNING << "CMMRTPSession4SVC::forceHandoverPacket payload type is unknown, type = "
                << static_cast<int>(t);
  }
}

void CMMRTPSession4SVC::deliveSinglePacket(CTevRtpPacket* packet) {
  const tevrtp::ByteReader payload = tevrtp::PayloadBytes(*packet);
  const int payloadSize = static_cast<int>(payload.size());
  CTevRtpPacket* out = output_.For(*packet, payloadSize + 4);
  out->set_payload_size(payloadSize + 4);
  const tevrtp::ByteWriter writer = tevrtp::PacketBufferWriter(*out);
  const std::size_t at = static_cast<std::size_t>(out->get_header_size());
  writer.Copy(at, CMMRTPSession4SVC::START_CODE, tevrtp::kStartCodeBytes);
  writer.Copy(at + tevrtp::kStartCodeBytes, payload.data(), payload.size());
  out->set_packet_type(packet_type_complete);
  delivePacket(out);
}

void CMMRTPSession4SVC::splitAUPacket(CTevRtpPacket* packet) {
  AggregationWalk walk(*packet);
  CTevRtpPacket* out = output_.For(*packet, walk.OutputRoom());
  bool whole = true;
  std::size_t written = 0;
  for (;;) {
    int unitSize = 0;
    const UnitStep step = NextUnit(walk, "CMMRTPSession4SVC::splitAUPacket", &unitSize, &whole);
    if (step == UnitStep::kStop) break;
    if (step == UnitStep::kSkip) continue;
    if (!WriteUnit(*out, written, walk, unitSize)) break;
    written += tevrtp::kStartCodeBytes + static_cast<std::size_t>(unitSize);
    walk.payloadSize -= unitSize;
    walk.pos += static_cast<std::size_t>(unitSize);
  }
  out->set_payload_size(static_cast<int>(written));
  if (whole) out->set_packet_type(packet_type_complete);
  delivePacket(out);
}

void CMMRTPSession4SVC::splitAUPacketEx(CTevRtpPacket* packet) {
  AggregationWalk walk(*packet);
  CTevRtpPacket* out = output_.For(*packet, walk.OutputRoom());
  for (;;) {
    int unitSize = 0;
    bool whole = true;
    const UnitStep step = NextUnit(walk, "CMMRTPSession4SVC::splitAUPacketEx", &unitSize, &whole);
    if (step == UnitStep::kStop) break;
    if (step == UnitStep::kSkip) continue;
    if (!WriteUnit(*out, 0, walk, unitSize)) break;
    walk.payloadSize -= unitSize;
    walk.pos += static_cast<std::size_t>(unitSize);
    out->set_payload_size(static_cast<int>(tevrtp::kStartCodeBytes) + unitSize);
    out->set_packet_type(whole ? packet_type_complete : packet_type_partial);
    delivePacket(out);
  }
}
