// Where a NAL unit starts and ends among the stored packets, and the unit
// record that follows from it. The base session counts every packet a unit
// of its own; the SVC session reads the payload headers (single NAL unit
// and aggregation packets are units of their own, FU-A and H.265 FU
// fragments run from a start to an end fragment) and walks the stored
// boundaries through the receive store's index, or through the walks a
// test installs in its place.
#include "svc_session.h"

#include <cstdint>

#include "payload_format.h"
#include "receive_walks.h"

namespace {

using tevrtp::FragmentOf;
using tevrtp::PayloadKind;

// Whether the stored packet opens (start) or closes (!start) a NAL unit:
// single NAL unit and aggregation packets are units of their own.
int HasUnitBoundary(tevrtp::Codec codec, CTevRtpPacket* packet, bool start) {
  if (packet == nullptr) return 0;
  std::uint8_t t = 0;
  const PayloadKind kind = tevrtp::KindOf(codec, *packet, &t);
  if (kind == PayloadKind::kSingle || kind == PayloadKind::kAggregation) return 1;
  if (kind != PayloadKind::kFragment) return 0;
  const tevrtp::FragmentView fu = FragmentOf(codec, *packet);
  if (!fu.whole) return 0;
  return (start ? fu.start : fu.end) ? 1 : 0;
}

}  // namespace

// ---- Base session: every packet a unit -------------------------------------

int CMMRTPSessionBase::findUnitStartSeq(unsigned short seq, unsigned short* start) {
  *start = seq;
  return 1;
}

int CMMRTPSessionBase::findUnitEndSeq(unsigned short seq, unsigned short* end) {
  *end = seq;
  return 1;
}

int CMMRTPSessionBase::isUnitStart(unsigned short) { return 1; }

int CMMRTPSessionBase::isUnitEnd(unsigned short) { return 1; }

// ---- SVC session: units from the payload headers ----------------------------

int CMMRTPSession4SVC::isUnitStart(unsigned short seq) {
  return HasUnitBoundary(config().codec, getMediaPacket(seq), true);
}

int CMMRTPSession4SVC::isUnitEnd(unsigned short seq) {
  return HasUnitBoundary(config().codec, getMediaPacket(seq), false);
}

int CMMRTPSession4SVC::findUnitStartSeq(unsigned short seq, unsigned short* start) {
  tevrtp::ReceiveWalks* walks = referenceWalks();
  return walks != nullptr ? walks->UnitStart(*this, seq, start) : indexedUnitStartSeq(seq, start);
}

int CMMRTPSession4SVC::findUnitEndSeq(unsigned short seq, unsigned short* end) {
  tevrtp::ReceiveWalks* walks = referenceWalks();
  return walks != nullptr ? walks->UnitEnd(*this, seq, end) : indexedUnitEndSeq(seq, end);
}

// ---- The walks answered from the store's index of boundaries ---------------

int CMMRTPSessionBase::indexedUnitStartSeq(unsigned short seq, unsigned short* start) {
  return store_.FindUnitStart(seq, start);
}

int CMMRTPSessionBase::indexedUnitEndSeq(unsigned short seq, unsigned short* end) {
  return store_.FindUnitEnd(seq, end);
}

// ---- The unit record a number belongs to -----------------------------------

// Counts the packets present from the unit's start up to the first gap and
// notes whether the unit's last packet was reached. A complete unit is
// never walked again.
void CMMRTPSessionBase::updateUnitExtent(unit_info_t* unit) {
  if (unit->complete != 0) return;
  unsigned short end = 0;
  const int found = findUnitEndSeq(unit->startSeq, &end);
  const int n = static_cast<int>(static_cast<unsigned short>(end - unit->startSeq)) + 1;
  if (n >= unit->packetCount) {
    unit->packetCount = n;
    unit->complete = found;
  }
}

unit_info_t* CMMRTPSessionBase::getUnitInfo(unsigned int ts, unsigned short seq) {
  unsigned short start = 0;
  if (findUnitStartSeq(seq, &start) == 0) return nullptr;
  return store_.Unit(ts, start);
}
