// The session's frame operations: each lists a stored packet in the frame
// of its timestamp, keeps the record of the NAL unit it belongs to, or
// drops old frames, through the receive store.
#include "session_base.h"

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

void CMMRTPSessionBase::addMediaPacketToFrame(unsigned int ts, unsigned short seq) {
  frame_info_t& frame = store_.ListMedia(ts, seq, LastReceivedTime);
  unsigned short start = 0;
  if (findUnitStartSeq(seq, &start) == 0) return;
  updateUnitExtent(&store_.UnitFor(frame, start));
}

void CMMRTPSessionBase::addFECPacketToFrame(unsigned int ts, unsigned short seq) {
  store_.ListFec(ts, seq, LastReceivedTime);
}

void CMMRTPSessionBase::removeFECPacketFromFrame(unsigned int ts, unsigned short seq) { store_.UnlistFec(ts, seq); }

unit_info_t* CMMRTPSessionBase::getUnitInfo(unsigned int ts, unsigned short seq) {
  unsigned short start = 0;
  if (findUnitStartSeq(seq, &start) == 0) return nullptr;
  return store_.Unit(ts, start);
}

void CMMRTPSessionBase::removeTimeoutFrames() {
  if (referenceWalks() != nullptr) return referenceWalks()->ExpireFrames(*this);
  const std::size_t before = store_.FrameCount();
  if (config_.decodingOrder) releaseExpiringFrames();
  store_.DropFramesOlderThan(LastReceivedTime, config_.frameLifetimeMs);
  counters_.expiredFrames += static_cast<std::uint32_t>(before - store_.FrameCount());
  store_.ReleasePastHorizon(LastReceivedTime, config_.frameLifetimeMs);
}

void CMMRTPSessionBase::releaseAllPackets() { store_.Clear(); }

int CMMRTPSessionBase::indexedUnitStartSeq(unsigned short seq, unsigned short* start) {
  return store_.FindUnitStart(seq, start);
}

int CMMRTPSessionBase::indexedUnitEndSeq(unsigned short seq, unsigned short* end) {
  return store_.FindUnitEnd(seq, end);
}
