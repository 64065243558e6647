#include "receive_reference.h"

#include "frame_ages.h"

namespace perf_test {
namespace {

// A walk visits each sequence number at most once, so it ends even when
// every number is stored and none bounds it.
constexpr int kSequenceSpace = 65536;

}  // namespace

void ReferenceWalks::RetryKeptFec(CMMRTPSessionBase& session) {
  auto& kept = session.fecPacketMap;
  for (auto it = kept.begin(); it != kept.end();) {
    auto current = it++;
    CTevRtpPacket* fecPacket = current->second;
    int keep = 1;
    session.recoverPacketWithFEC(fecPacket, &keep);
    if (keep == 0) {
      session.removeFECPacketFromFrame(fecPacket->get_timestamp(), current->first);
      session.eraseFECPacket(current);
      session.recyclePacket(fecPacket);
    }
  }
}

void ReferenceWalks::ExpireFrames(CMMRTPSessionBase& session) {
  auto& frames = session.frameMap;
  for (auto it = frames.begin(); it != frames.end();) {
    auto current = it++;
    if (tevrtp::ElapsedMs(session.LastReceivedTime, current->second->createTime) >
        CMMRTPSessionBase::kFrameTimeoutMs) {
      session.dropFrame(current);
    }
  }
}

int WalkUnitStartSeq(CMMRTPSessionBase& session, unsigned short seq, unsigned short* start) {
  unsigned short s = seq;
  for (int steps = 0; steps < kSequenceSpace; ++steps) {
    if (session.getMediaPacket(s) == nullptr) return 0;
    if (s != seq && session.isUnitEnd(s)) return 0;
    if (session.isUnitStart(s)) {
      *start = s;
      return 1;
    }
    s = static_cast<unsigned short>(s - 1);
  }
  return 0;
}

int WalkUnitEndSeq(CMMRTPSessionBase& session, unsigned short seq, unsigned short* end) {
  unsigned short s = seq;
  for (int steps = 0; steps < kSequenceSpace; ++steps) {
    if (session.getMediaPacket(s) == nullptr) return 0;
    *end = s;
    if (session.isUnitEnd(s)) return 1;
    s = static_cast<unsigned short>(s + 1);
  }
  return 0;
}

}  // namespace perf_test
