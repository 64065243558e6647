// Decoding-order release: a frame's units reach the sink in sequence
// order, each complete unit only once every packet before it in its frame
// is held, and a frame is known whole once its marker packet is reached
// that way.
#include "mmrtp_session_base.h"

namespace {

// Packets a walk over one frame visits at most: a frame holds no more
// numbers than the sequence space.
constexpr int kMaxFrameWalk = 0x10000;

}  // namespace

void CMMRTPSessionBase::dealStoredPacket(CTevRtpPacket* packet) {
  if (!config().decodingOrder) return dealPacket(packet);
  releaseInOrder(packet->get_timestamp());
}

// A frame starts after the previous frame's marker packet when that packet
// is held, or at the first packet the session received; otherwise its
// first packet may be lost and its start is not known.
bool CMMRTPSessionBase::frameStart(unsigned int ts, unsigned short* start) {
  const frame_info_t* frame = receiveStore().Frame(ts);
  if (frame == nullptr || frame->mediaSeqList.empty()) return false;
  unsigned short lowest = frame->mediaSeqList.front();
  for (unsigned short seq : frame->mediaSeqList) {
    if (compareSeq(seq, lowest) < 0) lowest = seq;
  }
  *start = lowest;
  if (haveFirstMedia_ && lowest == firstMedia_) return true;
  CTevRtpPacket* before = getMediaPacket(static_cast<unsigned short>(lowest - 1));
  return before != nullptr && before->get_timestamp() != ts && before->get_marker_flag();
}

void CMMRTPSessionBase::releaseInOrder(unsigned int ts) {
  unsigned short seq = 0;
  if (!frameStart(ts, &seq)) return;
  for (int walked = 0; walked < kMaxFrameWalk;) {
    CTevRtpPacket* packet = getMediaPacket(seq);
    if (packet == nullptr || packet->get_timestamp() != ts) return;
    unit_info_t* unit = getUnitInfo(ts, seq);
    if (unit == nullptr || unit->startSeq != seq || unit->complete == 0) return;
    if (unit->delivered == 0) dealPacket(packet);
    const unsigned short last = static_cast<unsigned short>(seq + unit->packetCount - 1);
    CTevRtpPacket* end = getMediaPacket(last);
    if (end != nullptr && end->get_marker_flag()) {
      if (!haveCompletedTs_ || lastCompletedTs_ != ts) counters_.framesCompleted += 1;
      haveCompletedTs_ = true;
      lastCompletedTs_ = ts;
      return;
    }
    walked += unit->packetCount;
    seq = static_cast<unsigned short>(last + 1);
  }
}

int CMMRTPSessionBase::frameComplete(unsigned int ts) {
  unsigned short seq = 0;
  if (!frameStart(ts, &seq)) return 0;
  for (int walked = 0; walked < kMaxFrameWalk; ++walked) {
    CTevRtpPacket* packet = getMediaPacket(seq);
    if (packet == nullptr || packet->get_timestamp() != ts) return 0;
    if (packet->get_marker_flag()) return 1;
    seq = static_cast<unsigned short>(seq + 1);
  }
  return 0;
}
