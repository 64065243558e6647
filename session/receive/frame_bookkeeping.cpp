// The session's frame operations: each lists a stored packet in the frame
// of its timestamp (a media packet also in the record of the NAL unit it
// belongs to, unit_walks.cpp), or drops old frames, through the receive
// store.
#include "session_base.h"

void CMMRTPSessionBase::addMediaPacketToFrame(unsigned int ts, unsigned short seq) { listMediaPacket(ts, seq); }

unit_info_t* CMMRTPSessionBase::listMediaPacket(unsigned int ts, unsigned short seq) {
  frame_info_t& frame = store_.ListMedia(ts, seq, LastReceivedTime);
  unsigned short start = 0;
  if (findUnitStartSeq(seq, &start) == 0) return nullptr;
  unit_info_t* unit = &store_.UnitFor(frame, start);
  updateUnitExtent(unit);
  return unit;
}

void CMMRTPSessionBase::addFECPacketToFrame(unsigned int ts, unsigned short seq) {
  store_.ListFec(ts, seq, LastReceivedTime);
}

void CMMRTPSessionBase::removeFECPacketFromFrame(unsigned int ts, unsigned short seq) { store_.UnlistFec(ts, seq); }

void CMMRTPSessionBase::removeTimeoutFrames() {
  if (referenceWalks() != nullptr) return referenceWalks()->ExpireFrames(*this);
  const std::size_t before = store_.FrameCount();
  if (config_.decodingOrder) releaseExpiringFrames();
  store_.DropFramesOlderThan(LastReceivedTime, config_.frameLifetimeMs);
  counters_.expiredFrames += static_cast<std::uint32_t>(before - store_.FrameCount());
}

void CMMRTPSessionBase::releaseAllPackets() { store_.Clear(); }

