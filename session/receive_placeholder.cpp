// TEMPORARY: minimal receive-side definitions so that the session layer
// links while the receive path is written; replaced by the receive files.
#include "mmrtp_session_base.h"
#include "mmrtp_session_svc.h"

// Gives each receive-side call a fixed answer and leaves the session's state alone: no datagram is
// copied, counted, stored or delivered. InputReceivedData returns -1 at once, so control never
// passes from it to the media, FEC or expiry methods. The answers agree with one another, since
// the stores look empty and each sequence number counts as a whole unit. A member function may be
// defined only once per program, so this cannot be linked together with receive_path.cpp, which
// defines several of the same methods.
int CMMRTPSessionBase::InputReceivedData(unsigned char*, int, unsigned int) { return -1; }
int CMMRTPSessionBase::ForceHandoverFrame(unsigned int) { return 1; }
CTevRtpPacket* CMMRTPSessionBase::recoverPacket(unsigned short, CTevRtpPacket*) { return nullptr; }
void CMMRTPSessionBase::dealPacket(CTevRtpPacket*) {}
void CMMRTPSessionBase::forceHandoverPacket(CTevRtpPacket*) {}
// The unit is the packet itself: with findUnitEndSeq, 500 gives the range 500 to 500. The 1
// reports a boundary found, without asking whether the packet is stored.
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

int CMMRTPSessionBase::inputReceivedMediaPacket(CTevRtpPacket*) { return 0; }
int CMMRTPSessionBase::inputReceivedFECPacket(CTevRtpPacket*) { return 0; }
void CMMRTPSessionBase::dealFECPacketList() {}
void CMMRTPSessionBase::dealRecoverPacketList() {}
void CMMRTPSessionBase::removeTimeoutFrames() {}
void CMMRTPSessionBase::releaseAllPackets() {}
// Null is how a lookup says that the number is not held.
CTevRtpPacket* CMMRTPSessionBase::getMediaPacket(unsigned short) { return nullptr; }
CTevRtpPacket* CMMRTPSessionBase::getFECPacket(unsigned short) { return nullptr; }
CTevRtpPacket* CMMRTPSessionBase::getRecoveredPacket(unsigned short) { return nullptr; }
void CMMRTPSessionBase::addMediaPacketToFrame(unsigned int, unsigned short) {}
void CMMRTPSessionBase::addFECPacketToFrame(unsigned int, unsigned short) {}
void CMMRTPSessionBase::removeFECPacketFromFrame(unsigned int, unsigned short) {}
unit_info_t* CMMRTPSessionBase::getUnitInfo(unsigned int, unsigned short) { return nullptr; }
// The comparison converts to int: 110 and 111 give 1, and 96, for example, gives 0.
int CMMRTPSessionBase::isFECPayloadType(unsigned int pt) { return pt == 110 || pt == 111; }
// The flag must be written: callers that set keep to 1 beforehand would otherwise take the packet
// as worth keeping.
void CMMRTPSessionBase::recoverPacketWithFEC(CTevRtpPacket*, int* pKeep) { *pKeep = 0; }
void CMMRTPSessionBase::recoverPacketWithXORFEC(CTevRtpPacket*, int* pKeep) { *pKeep = 0; }
void CMMRTPSessionBase::recoverPacketWithRSFEC(CTevRtpPacket*, int* pKeep) { *pKeep = 0; }
void CMMRTPSessionBase::delivePacket(CTevRtpPacket*) {}
void CMMRTPSessionBase::displayStatisticInfo() {}

void CMMRTPSession4SVC::dealPacket(CTevRtpPacket*) {}
void CMMRTPSession4SVC::forceHandoverPacket(CTevRtpPacket*) {}
int CMMRTPSession4SVC::findUnitStartSeq(unsigned short seq, unsigned short* start) {
  *start = seq;
  return 1;
}
int CMMRTPSession4SVC::findUnitEndSeq(unsigned short seq, unsigned short* end) {
  *end = seq;
  return 1;
}
int CMMRTPSession4SVC::isUnitStart(unsigned short) { return 1; }
int CMMRTPSession4SVC::isUnitEnd(unsigned short) { return 1; }
void CMMRTPSession4SVC::deliveSinglePacket(CTevRtpPacket*) {}
void CMMRTPSession4SVC::splitAUPacket(CTevRtpPacket*) {}
void CMMRTPSession4SVC::splitAUPacketEx(CTevRtpPacket*) {}
void CMMRTPSession4SVC::combineFUPacket(CTevRtpPacket*) {}
void CMMRTPSession4SVC::forceHandoverFUPacket(CTevRtpPacket*) {}
// Zero is itself a valid sequence number, so start and end alone cannot show that no range was
// found.
int CMMRTPSession4SVC::getFUPacketsInfoBySeq(unsigned short, int* complete, unsigned short* start,
                                             unsigned short* end) {
  *complete = 0;
  *start = 0;
  *end = 0;
  return 1;
}
int CMMRTPSession4SVC::getFUPacketsPayloadSize(unsigned short, unsigned short) { return 0; }
void CMMRTPSession4SVC::deliveFUPacket(unsigned short, unsigned short, int) {}
