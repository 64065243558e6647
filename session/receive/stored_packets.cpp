// The receive path's own calls on its store: the lookups and the storing of
// media, FEC and rebuilt packets, and the note a recovery attempt leaves.
// Every part of the receive path (sorting, recovery, delivery) reaches down
// to these, and they call nothing above them but the unit walks.
#include "session_base.h"

CTevRtpPacket* CMMRTPSessionBase::getMediaPacket(unsigned short seq) { return store_.Media(seq); }

CTevRtpPacket* CMMRTPSessionBase::getFECPacket(unsigned short seq) { return store_.Fec(seq); }

CTevRtpPacket* CMMRTPSessionBase::getRecoveredPacket(unsigned short seq) { return store_.Recovered(seq); }

// A protected number is present when stored or rebuilt and not yet
// merged: what XOR and Reed-Solomon recovery both count on.
CTevRtpPacket* CMMRTPSessionBase::getPresentPacket(unsigned short seq) {
  CTevRtpPacket* packet = getMediaPacket(seq);
  return packet != nullptr ? packet : getRecoveredPacket(seq);
}

// Asked once the packet is stored: the unit operations read it from there.
void CMMRTPSessionBase::storeMediaPacket(unsigned short seq, CTevRtpPacket* packet) {
  store_.PutMedia(seq, packet);
  store_.SetEdges(seq, isUnitStart(seq) != 0, isUnitEnd(seq) != 0);
}

void CMMRTPSessionBase::storeRecoveredPacket(unsigned short seq, CTevRtpPacket* packet) {
  store_.PutRecovered(seq, packet);
}

void CMMRTPSessionBase::storeFECPacket(unsigned short seq, CTevRtpPacket* fecPacket) {
  store_.PutFec(seq, fecPacket, lastFecWait_);
  addFECPacketToFrame(fecPacket->get_timestamp(), seq);
}

void CMMRTPSessionBase::noteFECWaiting(unsigned short base, int span, unsigned short fecBase, int fecSpan) {
  lastFecWait_ = tevrtp::FecWait{true, base, span, fecBase, fecSpan};
}
