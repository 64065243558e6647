// Delivery of the SVC session: stored RTP packets become NAL units in
// byte-stream form, each behind a start code. Single NAL unit packets go
// out at once, STAP-A (H.265: AP) packets are split into their units, FU-A
// (H.265: FU) fragments are joined (svc_fragment.cpp).
#include "svc_session.h"

#include <cstdint>
#include <memory>

#include "h264_payload_headers.h"
#include "packet_bytes.h"
#include "payload_format.h"
#include "start_code.h"
#include "trace_line.h"

namespace {

using tevrtp::h264::StapAReader;

// Walks the units of one STAP-A payload; the fields are those the
// splitters' warnings print.
struct AggregationWalk {
  StapAReader units;
  int payloadRoom = 0;  // payload bytes behind the STAP-A header
  int unitCount = 0;
  unsigned short seq = 0;

  AggregationWalk(CTevRtpPacket& packet, tevrtp::Codec codec)
      : units(tevrtp::PayloadContent(packet), tevrtp::NalHeaderBytes(codec)),
        payloadRoom(static_cast<int>(units.remaining())),
        seq(packet.get_sequence_number()) {}

  // Room for every unit of one byte or more once each size field has
  // become a start code.
  int OutputRoom() const {
    const int unitsAtMost = payloadRoom / static_cast<int>(StapAReader::kMinUnitSize);
    const int growth = static_cast<int>(tevrtp::kStartCodeBytes - StapAReader::kSizeFieldSize);
    return payloadRoom + growth * unitsAtMost;
  }
};

enum class UnitStep { kStop, kUnit, kSkip };

// Takes the next unit of the STAP-A payload (h264_payload_headers.h).
// kUnit: *unit holds it (cut to what is left when its size field says
// more, *whole then false). kSkip: a size field of 0, which holds no NAL
// unit. kStop: the payload is used up or too short for another unit.
UnitStep NextUnit(AggregationWalk& walk, const char* who, tevrtp::ByteReader* unit, bool* whole) {
  if (walk.units.remaining() == 0) return UnitStep::kStop;
  walk.unitCount += 1;
  const std::size_t before = walk.units.remaining();
  bool cut = false;
  const StapAReader::Step step = walk.units.Next(unit, &cut);
  if (step == StapAReader::Step::kTruncated) {
    TEV_WARNING << who << " payload size is smaller than unit min bytes" << ", Seq = " << walk.seq
                << ", unitCount = " << walk.unitCount << ", payloadSize = " << before;
    return UnitStep::kStop;
  }
  if (cut) {
    TEV_WARNING << who << " payload size is smaller than unit size" << ", Seq = " << walk.seq
                << ", unitCount = " << walk.unitCount << ", unitSize = " << walk.units.size_field()
                << ", payloadSize = " << unit->size();
    *whole = false;
  }
  if (step == StapAReader::Step::kEmptyUnit) {
    TEV_WARNING << who << " unit size is zero" << ", Seq = " << walk.seq << ", unitCount = " << walk.unitCount
                << ", payloadSize = " << walk.units.remaining();
    return UnitStep::kSkip;
  }
  return UnitStep::kUnit;
}

// Writes the start code and the unit at offset of out's payload; false
// (nothing written) when it would not fit.
bool WriteUnit(CTevRtpPacket& out, std::size_t offset, const tevrtp::ByteReader& unit) {
  const tevrtp::ByteWriter writer = tevrtp::PacketWriter(out);
  const std::size_t at = static_cast<std::size_t>(out.get_header_size()) + offset;
  if (!writer.Has(at, tevrtp::kStartCodeBytes + unit.size())) return false;
  writer.Copy(at, CMMRTPSession4SVC::START_CODE, tevrtp::kStartCodeBytes);
  writer.Copy(at + tevrtp::kStartCodeBytes, unit.data(), unit.size());
  return true;
}

}  // namespace

// A payload this session cannot read goes nowhere, with its line; the
// packet stays stored.
bool CMMRTPSession4SVC::readablePayload(CTevRtpPacket* packet, const char* who, tevrtp::PayloadKind* kind) {
  std::uint8_t t = 0;
  *kind = tevrtp::KindOf(config().codec, *packet, &t);
  switch (*kind) {
    case tevrtp::PayloadKind::kEmpty:
      // No NAL header: nothing to deliver.
      TEV_WARNING << who << " payload is empty, Seq = " << packet->get_sequence_number();
      return false;
    case tevrtp::PayloadKind::kRefused:
      TEV_WARNING << who << " PACI packets are not supported, Seq = " << packet->get_sequence_number();
      return false;
    case tevrtp::PayloadKind::kUnknown:
      TEV_WARNING << who << " payload type is unknown, type = " << static_cast<int>(t);
      return false;
    default: return true;
  }
}

void CMMRTPSession4SVC::dealPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::dealPacket invalid parameter: packet = " << packet;
    return;
  }
  tevrtp::PayloadKind kind = tevrtp::PayloadKind::kEmpty;
  if (!readablePayload(packet, "CMMRTPSession4SVC::dealPacket", &kind)) return;
  if (kind == tevrtp::PayloadKind::kSingle) {
    deliveSinglePacket(packet);
  } else if (kind == tevrtp::PayloadKind::kAggregation) {
    splitAUPacketEx(packet);
  } else {
    combineFUPacket(packet);
  }
}

void CMMRTPSession4SVC::forceHandoverPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::forceHandoverPacket invalid parameter: packet = " << packet;
    return;
  }
  tevrtp::PayloadKind kind = tevrtp::PayloadKind::kEmpty;
  if (!readablePayload(packet, "CMMRTPSession4SVC::forceHandoverPacket", &kind)) return;
  if (kind == tevrtp::PayloadKind::kSingle) {
    deliveSinglePacket(packet);
  } else if (kind == tevrtp::PayloadKind::kAggregation) {
    splitAUPacket(packet);
  } else {
    forceHandoverFUPacket(packet);
  }
}

void CMMRTPSession4SVC::deliveSinglePacket(CTevRtpPacket* packet) {
  const tevrtp::ByteReader payload = tevrtp::PayloadContent(*packet);
  const int payloadSize = static_cast<int>(payload.size());
  CTevRtpPacket* out = output_.For(*packet, payloadSize + 4);
  out->set_payload_size(payloadSize + 4);
  const tevrtp::ByteWriter writer = tevrtp::PacketWriter(*out);
  const std::size_t at = static_cast<std::size_t>(out->get_header_size());
  writer.Copy(at, CMMRTPSession4SVC::START_CODE, tevrtp::kStartCodeBytes);
  writer.Copy(at + tevrtp::kStartCodeBytes, payload.data(), payload.size());
  out->set_packet_type(packet_type_complete);
  // out carries packet's header, so packet's unit record is out's.
  delivePacket(out, unitOf(packet));
}

void CMMRTPSession4SVC::splitAUPacket(CTevRtpPacket* packet) {
  AggregationWalk walk(*packet, config().codec);
  CTevRtpPacket* out = output_.For(*packet, walk.OutputRoom());
  bool whole = true;
  std::size_t written = 0;
  for (;;) {
    tevrtp::ByteReader unit(nullptr, 0);
    const UnitStep step = NextUnit(walk, "CMMRTPSession4SVC::splitAUPacket", &unit, &whole);
    if (step == UnitStep::kStop) break;
    if (step == UnitStep::kSkip) continue;
    if (!WriteUnit(*out, written, unit)) break;
    written += tevrtp::kStartCodeBytes + unit.size();
  }
  out->set_payload_size(static_cast<int>(written));
  if (whole) out->set_packet_type(packet_type_complete);
  delivePacket(out);
}

void CMMRTPSession4SVC::splitAUPacketEx(CTevRtpPacket* packet) {
  AggregationWalk walk(*packet, config().codec);
  CTevRtpPacket* out = output_.For(*packet, walk.OutputRoom());
  for (;;) {
    tevrtp::ByteReader unit(nullptr, 0);
    bool whole = true;
    const UnitStep step = NextUnit(walk, "CMMRTPSession4SVC::splitAUPacketEx", &unit, &whole);
    if (step == UnitStep::kStop) break;
    if (step == UnitStep::kSkip) continue;
    if (!WriteUnit(*out, 0, unit)) break;
    out->set_payload_size(static_cast<int>(tevrtp::kStartCodeBytes + unit.size()));
    out->set_packet_type(whole ? packet_type_complete : packet_type_partial);
    // out carries packet's header; the first unit takes the record carried
    // for packet, the later ones, after a sink call, look it up.
    delivePacket(out, unitOf(packet));
  }
}
