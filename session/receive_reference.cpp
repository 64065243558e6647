// The unit walks and the FEC re-scan as first written, kept beside the
// indexed versions: tests run both over the same streams and compare every
// answer, and a session switched to these behaves as the indexes promise.
#include "mmrtp_session_svc.h"

namespace {

// A walk visits each sequence number at most once, so it ends even when
// every number is stored and none bounds it.
constexpr int kSequenceSpace = 65536;

}  // namespace

void CMMRTPSessionBase::retryAllKeptFECPackets() {
  for (auto it = fecPacketMap.begin(); it != fecPacketMap.end();) {
    auto current = it++;
    CTevRtpPacket* fecPacket = current->second;
    int keep = 1;
    recoverPacketWithFEC(fecPacket, &keep);
    if (keep == 0) {
      removeFECPacketFromFrame(fecPacket->get_timestamp(), current->first);
      eraseFECPacket(current);
      recyclePacket(fecPacket);
    }
  }
}

void CMMRTPSessionBase::removeTimeoutFramesByWalk() {
  for (auto it = frameMap.begin(); it != frameMap.end();) {
    auto current = it++;
    if (tevrtp::ElapsedMs(LastReceivedTime, current->second->createTime) > kFrameTimeoutMs) dropFrame(current);
  }
}

// The walk stops at a packet that ends another unit: what lies behind it
// belongs to no unit that started before it.
int CMMRTPSession4SVC::walkUnitStartSeq(unsigned short seq, unsigned short* start) {
  unsigned short s = seq;
  for (int steps = 0; steps < kSequenceSpace; ++steps) {
    if (getMediaPacket(s) == nullptr) return 0;
    if (s != seq && isUnitEnd(s)) return 0;
    if (isUnitStart(s)) {
      *start = s;
      return 1;
    }
    s = static_cast<unsigned short>(s - 1);
  }
  return 0;
}

int CMMRTPSession4SVC::walkUnitEndSeq(unsigned short seq, unsigned short* end) {
  unsigned short s = seq;
  for (int steps = 0; steps < kSequenceSpace; ++steps) {
    if (getMediaPacket(s) == nullptr) return 0;
    *end = s;
    if (isUnitEnd(s)) return 1;
    s = static_cast<unsigned short>(s + 1);
  }
  return 0;
}
