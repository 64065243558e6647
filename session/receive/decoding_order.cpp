// Decoding-order release: a frame's units reach the sink in sequence
// order, each complete unit only once every packet before it in its frame
// is held, and a frame is known whole once its marker packet is reached
// that way.
#include "session_base.h"

#include <vector>

namespace {

// Packets a walk over one frame visits at most: a frame holds no more
// numbers than the sequence space.
constexpr int kMaxFrameWalk = 0x10000;

}  // namespace

// Nothing changes the store between the listing that found unit and its
// delivery here, so unit is still the one a lookup would find. Released in
// decoding order, a packet is dealt with by the walk below, which finds
// the records of the units it reaches itself.
void CMMRTPSessionBase::dealStoredPacket(CTevRtpPacket* packet, unit_info_t* unit) {
  if (!config().decodingOrder) return dealPacketOfUnit(packet, unit);
  const unsigned int ts = packet->get_timestamp();
  releaseInOrder(ts);
  // A frame's last packet, late or rebuilt, is what the next frame's start
  // waits for.
  if (!packet->get_marker_flag()) return;
  const CTevRtpPacket* next = getMediaPacket(static_cast<unsigned short>(packet->get_sequence_number() + 1));
  if (next != nullptr && next->get_timestamp() != ts) releaseInOrder(next->get_timestamp());
}

// A frame starts after the previous frame's marker packet when that packet
// is held, and the first frame the session received at its lowest number;
// otherwise its first packet may be lost and its start is not known.
bool CMMRTPSessionBase::frameStart(unsigned int ts, unsigned short* start) {
  const frame_info_t* frame = receiveStore().Frame(ts);
  if (frame == nullptr || frame->mediaSeqList.empty()) return false;
  unsigned short lowest = frame->mediaSeqList.front();
  for (unsigned short seq : frame->mediaSeqList) {
    if (compareSeq(seq, lowest) < 0) lowest = seq;
  }
  *start = lowest;
  if (haveFirstMedia_ && ts == firstMediaTs_) return true;
  const auto previous = static_cast<unsigned short>(lowest - 1);
  const CTevRtpPacket* before = getMediaPacket(previous);
  if (before != nullptr) return before->get_timestamp() != ts && before->get_marker_flag();
  // Let go past the repair horizon: another frame's, since the frame lists
  // every number it held, and whether it was marked is kept.
  return receiveStore().ReleasedMarker(previous);
}

unit_info_t* CMMRTPSessionBase::releasedUnit(unsigned int ts, unsigned short seq) {
  if (!receiveStore().Released(seq)) return nullptr;
  unit_info_t* unit = receiveStore().Unit(ts, seq);
  if (unit == nullptr || unit->startSeq != seq || unit->complete == 0 || unit->delivered == 0) return nullptr;
  return unit;
}

int CMMRTPSessionBase::stepInFrame(unsigned int ts, unsigned short seq) {
  const CTevRtpPacket* packet = getMediaPacket(seq);
  if (packet != nullptr) return packet->get_timestamp() == ts ? 1 : 0;
  const unit_info_t* unit = releasedUnit(ts, seq);
  return unit == nullptr ? 0 : unit->packetCount;
}

bool CMMRTPSessionBase::markerAt(unsigned int ts, unsigned short seq) {
  const CTevRtpPacket* packet = getMediaPacket(seq);
  if (packet != nullptr) return packet->get_timestamp() == ts && packet->get_marker_flag();
  // Let go: only the packets of a frame's own timestamp leave with it, and
  // the walks reach seq through frame ts's units.
  return receiveStore().ReleasedMarker(seq);
}

// Walks the frame's units in sequence order and deals with each complete
// one not yet delivered, up to the first missing packet or incomplete unit.
// A sender that marks the last packet of every packetizing call puts the
// marker inside frames too, so the walk goes on past it within the frame.
void CMMRTPSessionBase::releaseInOrder(unsigned int ts) {
  unsigned short start = 0;
  unsigned short seq = 0;
  // Resume where the last walk of this frame stopped while the packet
  // before that point is still the frame's: a frame arriving in order is
  // walked once in all, not once per packet.
  // A reached packet that left past the horizon belongs to a frame that
  // still lives; the walk from there checks each unit against this frame.
  const auto last = static_cast<unsigned short>(releasedNext_ - 1);
  const CTevRtpPacket* reached = getMediaPacket(last);
  const bool resume = haveReleased_ && releasedTs_ == ts &&
                      (reached != nullptr ? reached->get_timestamp() == ts
                                          : receiveStore().Released(last) && receiveStore().PastRepairHorizon(ts));
  if (resume) {
    start = releasedStart_;
    seq = releasedNext_;
  } else if (frameStart(ts, &start)) {
    seq = start;
  } else {
    return;
  }
  for (int walked = 0; walked < kMaxFrameWalk;) {
    CTevRtpPacket* packet = getMediaPacket(seq);
    unit_info_t* unit = nullptr;
    if (packet == nullptr) {
      // Units that left past the repair horizon were delivered already.
      unit = releasedUnit(ts, seq);
      if (unit == nullptr) break;
    } else {
      if (packet->get_timestamp() != ts) break;
      unit = getUnitInfo(ts, seq);
      if (unit == nullptr || unit->startSeq != seq || unit->complete == 0) break;
      if (unit->delivered == 0) dealPacketOfUnit(packet, unit);
    }
    if (unit->packetCount <= 0) break;
    walked += unit->packetCount;
    seq = static_cast<unsigned short>(seq + unit->packetCount);
    haveReleased_ = true;
    releasedTs_ = ts;
    releasedStart_ = start;
    releasedNext_ = seq;
  }
  if ((!haveCompletedTs_ || lastCompletedTs_ != ts) && frameWhole(ts, start, seq)) {
    counters_.framesCompleted += 1;
    haveCompletedTs_ = true;
    lastCompletedTs_ = ts;
  }
}

// A complete unit that waited behind a gap the frame's lifetime did not
// fill is still a decodable unit: it goes out, in sequence order from the
// frame's lowest number, before the frame is dropped. Incomplete units go
// with the frame, as they do without decodingOrder.
void CMMRTPSessionBase::releaseExpiringFrames() {
  unsigned int ts = 0;
  // Each turn drops one frame, so the loop ends with the frames.
  while (store_.OldestFrameOlderThan(LastReceivedTime, config_.frameLifetimeMs, &ts)) {
    releaseWaitingUnits(ts);
    store_.DropFrame(ts);
  }
}

void CMMRTPSessionBase::releaseWaitingUnits(unsigned int ts) {
  const frame_info_t* frame = receiveStore().Frame(ts);
  if (frame == nullptr || frame->mediaSeqList.empty()) return;
  unsigned short lowest = frame->mediaSeqList.front();
  for (unsigned short seq : frame->mediaSeqList) {
    if (compareSeq(seq, lowest) < 0) lowest = seq;
  }
  // The map is in plain numeric order: sequence order from lowest is the
  // keys from lowest up, then those that wrapped below it.
  std::vector<unsigned short> waiting;
  const auto split = frame->unitMap.lower_bound(lowest);
  for (auto it = split; it != frame->unitMap.end(); ++it) waiting.push_back(it->first);
  for (auto it = frame->unitMap.begin(); it != split; ++it) waiting.push_back(it->first);
  for (unsigned short start : waiting) {
    unit_info_t* unit = getUnitInfo(ts, start);
    if (unit == nullptr || unit->complete == 0 || unit->delivered != 0) continue;
    CTevRtpPacket* packet = getMediaPacket(start);
    if (packet != nullptr && packet->get_timestamp() == ts) dealPacketOfUnit(packet, unit);
  }
}

bool CMMRTPSessionBase::frameWhole(unsigned int ts, unsigned short start, unsigned short next) {
  const frame_info_t* frame = receiveStore().Frame(ts);
  // The walks reached next through this frame's packets and units.
  if (frame == nullptr || next == start || !markerAt(ts, static_cast<unsigned short>(next - 1))) return false;
  const std::size_t span = static_cast<unsigned short>(next - start);
  return span != 0 && span == frame->mediaSeqList.size();
}

// Every packet from the frame's start held up to the one that carries the
// marker, and nothing of the frame beyond it.
int CMMRTPSessionBase::frameComplete(unsigned int ts) {
  unsigned short start = 0;
  if (!frameStart(ts, &start)) return 0;
  unsigned short seq = start;
  for (int walked = 0; walked < kMaxFrameWalk;) {
    const int step = stepInFrame(ts, seq);
    if (step <= 0) break;
    walked += step;
    seq = static_cast<unsigned short>(seq + step);
  }
  return frameWhole(ts, start, seq) ? 1 : 0;
}
