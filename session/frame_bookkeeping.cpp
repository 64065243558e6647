// Per-timestamp frame records: which stored packets belong to a frame, which
// NAL units were found among them, and when the frame is old enough to go.
#include "mmrtp_session_base.h"

#include <algorithm>

frame_info_t* CMMRTPSessionBase::findOrCreateFrame(unsigned int ts) {
  auto it = frameMap.find(ts);
  if (it != frameMap.end()) return it->second;
  frame_info_t* frame = frameRecords_.New();
  frame->createTime = LastReceivedTime;
  try {
    frameNodes_.Insert(frameMap, ts, frame);
  } catch (...) {
    frameRecords_.Free(frame);
    throw;
  }
  // Should this fail, the next expiry pass reads frameMap in afresh.
  frameAges_.Add(frame->createTime, ts);
  return frame;
}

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
  frame_info_t* frame = findOrCreateFrame(ts);
  seqNodes_.Append(frame->mediaSeqList, seq);
  unsigned short start = 0;
  if (findUnitStartSeq(seq, &start) == 0) return;
  auto unit = frame->unitMap.find(start);
  if (unit == frame->unitMap.end()) {
    unit_info_t* record = unitRecords_.New();
    *record = unit_info_t{start, 1, 0, 0};
    try {
      unit = unitNodes_.Insert(frame->unitMap, start, record);
    } catch (...) {
      unitRecords_.Free(record);
      throw;
    }
  }
  updateUnitExtent(unit->second);
}

void CMMRTPSessionBase::addFECPacketToFrame(unsigned int ts, unsigned short seq) {
  std::list<unsigned short>& list = findOrCreateFrame(ts)->fecSeqList;
  seqNodes_.Append(list, seq);
  rememberKeptFEC(ts, seq, std::prev(list.end()));
}

// The place kept for each kept FEC packet finds its entry at once; a list
// entry made outside the receive path (by a test) is searched for.
void CMMRTPSessionBase::removeFECPacketFromFrame(unsigned int ts, unsigned short seq) {
  auto it = frameMap.find(ts);
  if (it == frameMap.end()) return;
  std::list<unsigned short>& list = it->second->fecSeqList;
  auto place = fecPlaces_.find(seq);
  if (place != fecPlaces_.end() && place->second.ts == ts) {
    seqNodes_.Erase(list, place->second.inFrame);
  } else {
    auto pos = std::find(list.begin(), list.end(), seq);
    if (pos != list.end()) seqNodes_.Erase(list, pos);
  }
  forgetKeptFEC(seq);
  dropFrameIfEmpty(it);
}

unit_info_t* CMMRTPSessionBase::getUnitInfo(unsigned int ts, unsigned short seq) {
  unsigned short start = 0;
  if (findUnitStartSeq(seq, &start) == 0) return nullptr;
  auto frame = frameMap.find(ts);
  if (frame == frameMap.end()) return nullptr;
  auto unit = frame->second->unitMap.find(start);
  return unit == frame->second->unitMap.end() ? nullptr : unit->second;
}

// Frees the frame's unit records, every packet it lists and the record
// itself, and takes it out of frameMap.
void CMMRTPSessionBase::dropFrame(std::map<unsigned int, frame_info_t*>::iterator entry) {
  frame_info_t* frame = entry->second;
  for (auto& unit : frame->unitMap) unitRecords_.Free(unit.second);
  unitNodes_.EraseAll(frame->unitMap);
  for (unsigned short seq : frame->mediaSeqList) {
    auto it = mediaPacketMap.find(seq);
    if (it == mediaPacketMap.end()) continue;
    CTevRtpPacket* packet = it->second;
    eraseMediaPacket(it);
    recyclePacket(packet);
  }
  seqNodes_.EraseAll(frame->mediaSeqList);
  for (unsigned short seq : frame->fecSeqList) {
    auto it = fecPacketMap.find(seq);
    if (it == fecPacketMap.end()) continue;
    CTevRtpPacket* packet = it->second;
    eraseFECPacket(it);
    recyclePacket(packet);
  }
  seqNodes_.EraseAll(frame->fecSeqList);
  frameAges_.Remove(frame->createTime, entry->first);
  frameRecords_.Free(frame);
  frameNodes_.Erase(frameMap, entry);
}

// Frames leave oldest first, each found through the index of creation
// times, so the pass costs nothing for the frames that stay. Frame records
// put into frameMap outside the receive path (by a test) are read in first.
void CMMRTPSessionBase::removeTimeoutFrames() {
  syncFrameAges();
  if (referenceWalks() != nullptr) return referenceWalks()->ExpireFrames(*this);
  unsigned int createTime = 0;
  unsigned int ts = 0;
  while (frameAges_.Oldest(LastReceivedTime, &createTime, &ts) &&
         tevrtp::ElapsedMs(LastReceivedTime, createTime) > kFrameTimeoutMs) {
    dropFrame(frameMap.find(ts));
  }
}

void CMMRTPSessionBase::syncFrameAges() {
  if (frameAges_.size() == frameMap.size()) return;
  frameAges_.Clear();
  for (const auto& entry : frameMap) frameAges_.Add(entry.second->createTime, entry.first);
}

void CMMRTPSessionBase::releaseAllPackets() {
  for (auto& entry : frameMap) {
    frame_info_t* frame = entry.second;
    for (auto& unit : frame->unitMap) delete unit.second;
    frame->unitMap.clear();
    frame->mediaSeqList.clear();
    frame->fecSeqList.clear();
    delete frame;
  }
  frameMap.clear();
  for (auto* store : {&mediaPacketMap, &fecPacketMap, &recoveredPacketMap}) {
    for (auto& entry : *store) delete entry.second;
    store->clear();
  }
  unitIndex_.Clear();
  if (mediaBySeq_ != nullptr) std::fill(mediaBySeq_.get(), mediaBySeq_.get() + kSequenceNumbers, nullptr);
  fecRetry_.Clear();
  frameAges_.Clear();
  recoveredCount_ = 0;
  heldBytes_ = 0;
  recoveredBytes_ = 0;
  fecPlaceNodes_.EraseAll(fecPlaces_);
  fecOrderNodes_.EraseAll(fecOrder_);
}
