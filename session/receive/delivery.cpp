// The end of the receive path: handing packets to the host's sink, and the
// host's forced handover of a late frame.
#include "session_base.h"

#include "boundary_guard.h"
#include "packet_bytes.h"
#include "trace_line.h"

namespace {

// A header whose extension length wraps the 16-bit header size moves when
// the payload is written; a host trusting such sizes would read past the
// packet, so it is not handed over.
bool Deliverable(ITevRTPSessionSink* sink, CTevRtpPacket* packet) {
  return sink != nullptr && packet != nullptr && tevrtp::PacketIsWhole(*packet) &&
         packet->get_header_size() + packet->get_payload_size() == packet->get_packet_size();
}

// Points slot at hand for one scope and puts back what it held, on every
// way out of the scope.
template <typename T>
class ScopedPointer {
 public:
  ScopedPointer(T*& slot, T* hand) : slot_(slot), outer_(slot) { slot_ = hand; }
  ~ScopedPointer() { slot_ = outer_; }
  ScopedPointer(const ScopedPointer&) = delete;
  ScopedPointer& operator=(const ScopedPointer&) = delete;

 private:
  T*& slot_;
  T* outer_;
};

}  // namespace

void CMMRTPSessionBase::dealPacketOfUnit(CTevRtpPacket* packet, unit_info_t* unit) {
  UnitInHand hand{packet, unit};
  const ScopedPointer<UnitInHand> inHand(unitInHand_, &hand);
  dealPacket(packet);
}

// The record is taken for the packet it was found for only: a packet of
// another unit dealt with inside the call, or the same packet again after
// the record served its delivery, is looked up.
unit_info_t* CMMRTPSessionBase::unitOf(CTevRtpPacket* packet) {
  UnitInHand* hand = unitInHand_;
  if (hand != nullptr && hand->packet == packet) {
    hand->packet = nullptr;
    return hand->unit;
  }
  return getUnitInfo(packet->get_timestamp(), packet->get_sequence_number());
}

void CMMRTPSessionBase::delivePacket(CTevRtpPacket* packet) {
  if (!Deliverable(sink, packet)) return;
  delivePacket(packet, getUnitInfo(packet->get_timestamp(), packet->get_sequence_number()));
}

void CMMRTPSessionBase::delivePacket(CTevRtpPacket* packet, unit_info_t* unit) {
  if (!Deliverable(sink, packet)) return;
  DeliveredDataBytes += static_cast<unsigned int>(packet->get_payload_size());
  if (unit != nullptr && unit->delivered == 0) unit->delivered = 1;
  if (packet->get_packet_type() == packet_type_complete) {
    counters_.deliveredUnits += 1;
  } else {
    counters_.deliveredPartialUnits += 1;
  }
  sink->OnRTPPacket(packet);
}

void CMMRTPSessionBase::dealPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::dealPacket invalid parameter: packet = " << packet;
    return;
  }
  packet->set_packet_type(packet_type_complete);
  delivePacket(packet, unitOf(packet));
}

void CMMRTPSessionBase::forceHandoverPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::forceHandoverPacket invalid parameter: packet = " << packet;
    return;
  }
  packet->set_packet_type(packet_type_complete);
  delivePacket(packet);
}

int CMMRTPSessionBase::ForceHandoverFrame(unsigned int timestamp) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::ForceHandoverFrame", -1, [&] { return handOverFrame(timestamp); });
}

int CMMRTPSessionBase::handOverFrame(unsigned int timestamp) {
  const frame_info_t* frame = receiveStore().Frame(timestamp);
  if (frame == nullptr) return 1;
  int handed = 0;
  for (const auto& entry : frame->unitMap) {
    unit_info_t* unit = entry.second;
    if (unit->delivered != 0) continue;
    forceHandoverPacket(getMediaPacket(unit->startSeq));
    handed = 1;
  }
  return handed == 1 ? 0 : 1;
}
