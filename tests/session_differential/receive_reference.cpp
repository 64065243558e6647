#include "receive_reference.h"

#include "frame_ages.h"

namespace differential_test {
namespace {

// A walk visits each sequence number at most once, so it ends even when
// every number is stored and none bounds it.
constexpr int kSequenceSpace = 65536;

}  // namespace

void ReferenceWalks::RetryKeptFec(CMMRTPSessionBase& session) {
  tevrtp::ReceiveStore& store = session.receiveStore();
  // Recovery only adds rebuilt packets, so the numbers kept before the
  // walk are the ones it meets.
  for (unsigned short seq : store.FecNumbers()) {
    CTevRtpPacket* fecPacket = store.Fec(seq);
    if (fecPacket == nullptr) continue;
    int keep = 1;
    session.recoverPacketWithFEC(fecPacket, &keep);
    if (keep == 0) store.DropFec(seq);
  }
}

void ReferenceWalks::ExpireFrames(CMMRTPSessionBase& session) {
  tevrtp::ReceiveStore& store = session.receiveStore();
  const std::uint64_t now = store.AdvanceClock(session.LastReceivedTime);
  for (unsigned int ts : store.FrameTimestamps()) {
    const frame_info_t* frame = store.Frame(ts);
    if (frame != nullptr && now - frame->createTick > CMMRTPSessionBase::kFrameTimeoutMs) {
      store.DropFrame(ts);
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

}  // namespace differential_test
