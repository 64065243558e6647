// FU-A and H.265 FU reassembly of the SVC session: the joining of a unit's
// fragments, from its first stored packet to its last (unit_walks.cpp
// finds them), into one NAL unit behind a start code.
#include "svc_session.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "packet_bytes.h"
#include "payload_format.h"
#include "receive_caps.h"
#include "start_code.h"
#include "trace_line.h"

namespace {

using tevrtp::FragmentOf;

// The number of a unit's last packet reached so far.
unsigned short UnitEnd(const unit_info_t& unit) {
  return static_cast<unsigned short>(unit.startSeq + unit.packetCount - 1);
}

int RunLength(unsigned short start, unsigned short end) {
  return static_cast<int>(static_cast<unsigned short>(end - start)) + 1;
}

}  // namespace

unit_info_t* CMMRTPSession4SVC::fragmentUnit(unsigned short seq, unsigned int* ts) {
  CTevRtpPacket* packet = getMediaPacket(seq);
  if (packet == nullptr) return nullptr;
  *ts = packet->get_timestamp();
  return unitOf(packet);
}

int CMMRTPSession4SVC::getFUPacketsInfoBySeq(unsigned short seq, int* complete, unsigned short* start,
                                             unsigned short* end) {
  *complete = 0;
  *start = 0;
  *end = 0;
  unsigned int ts = 0;
  const unit_info_t* unit = fragmentUnit(seq, &ts);
  if (unit == nullptr) return 1;
  *start = unit->startSeq;
  *end = UnitEnd(*unit);
  *complete = unit->complete;
  return 0;
}

void CMMRTPSession4SVC::combineFUPacket(CTevRtpPacket* packet) {
  unsigned int ts = 0;
  unit_info_t* unit = fragmentUnit(packet->get_sequence_number(), &ts);
  if (unit == nullptr || unit->complete == 0) return;
  joinFragments(unit->startSeq, UnitEnd(*unit), unit->complete, unit, ts);
}

void CMMRTPSession4SVC::forceHandoverFUPacket(CTevRtpPacket* packet) {
  unsigned int ts = 0;
  unit_info_t* unit = fragmentUnit(packet->get_sequence_number(), &ts);
  if (unit == nullptr) return;
  joinFragments(unit->startSeq, UnitEnd(*unit), unit->complete, unit, ts);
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
    total += static_cast<long long>(FragmentOf(config().codec, *packet).fragment.size());
  }
  // A unit larger than any picture is joined only up to the bound.
  return static_cast<int>(std::min<long long>(total, tevrtp::kMaxUnitBytes));
}

void CMMRTPSession4SVC::deliveFUPacket(unsigned short start, unsigned short end, int complete) {
  joinFragments(start, end, complete, nullptr, 0);
}

void CMMRTPSession4SVC::joinFragments(unsigned short start, unsigned short end, int complete, unit_info_t* unit,
                                      unsigned int ts) {
  CTevRtpPacket* first = getMediaPacket(start);
  if (first == nullptr) return;
  const tevrtp::FragmentView firstFu = FragmentOf(config().codec, *first);
  if (!firstFu.whole) return;
  const int size = getFUPacketsPayloadSize(start, end) + static_cast<int>(tevrtp::kStartCodeBytes) +
                   static_cast<int>(firstFu.unit_header_bytes);
  CTevRtpPacket* out = output_.For(*first, size);
  out->set_payload_size(size);
  const tevrtp::ByteWriter writer = tevrtp::PacketWriter(*out);
  std::size_t at = static_cast<std::size_t>(out->get_header_size());
  writer.Copy(at, CMMRTPSession4SVC::START_CODE, tevrtp::kStartCodeBytes);
  at += tevrtp::kStartCodeBytes;
  writer.Copy(at, firstFu.unit_header, firstFu.unit_header_bytes);
  at += firstFu.unit_header_bytes;
  const int n = RunLength(start, end);
  for (int i = 0; i < n; ++i) {
    const unsigned short s = static_cast<unsigned short>(start + i);
    CTevRtpPacket* packet = getMediaPacket(s);
    if (packet == nullptr) {
      TEV_WARNING << "CMMRTPSession4SVC::deliveFUPacket can't find packet, seq = " << s;
      break;
    }
    const tevrtp::ByteReader fragment = FragmentOf(config().codec, *packet).fragment;
    if (!writer.Copy(at, fragment.data(), fragment.size())) {
      TEV_WARNING << "CMMRTPSession4SVC::deliveFUPacket unit is larger than the bound, cut at seq = " << s
                  << ", maxBytes = " << tevrtp::kMaxUnitBytes;
      complete = 0;
      counters_.unitBoundCuts += 1;
      out->set_payload_size(static_cast<int>(at) - out->get_header_size());
      break;
    }
    at += fragment.size();
  }
  if (complete != 0) out->set_packet_type(packet_type_complete);
  // The joined unit carries its first fragment's header, so the record the
  // sink's side would look up is unit's whenever that fragment is of unit's
  // frame (a stream may give a unit's fragments different timestamps).
  if (unit != nullptr && first->get_timestamp() == ts) {
    delivePacket(out, unit);
  } else {
    delivePacket(out);
  }
}
