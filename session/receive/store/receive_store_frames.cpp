// The frame records of the receive store: which stored packets belong to a
// frame, which NAL units were found among them, and when the frame is old
// enough to go.
#include "receive_store.h"

#include <algorithm>

#include "receive_caps.h"

namespace tevrtp {

namespace {

// The two ends of the frame map answer without a walk down the tree: a new
// frame's timestamp lies above every one held, and the frame that leaves
// (oldest first, timestamps mostly rising) is mostly the first. The search
// would visit a node of each level, each out of the cache when a session
// is met again after many others.
template <class Map>
auto EntryOf(Map& frames, unsigned int ts) -> decltype(frames.begin()) {
  if (frames.empty() || ts > frames.rbegin()->first) return frames.end();
  if (frames.begin()->first == ts) return frames.begin();
  return frames.find(ts);
}

}  // namespace

frame_info_t* ReceiveStore::FindFrame(unsigned int ts) const {
  if (lastFrame_ != nullptr && lastFrameTs_ == ts) return lastFrame_;
  auto it = EntryOf(frames_, ts);
  if (it == frames_.end()) return nullptr;
  lastFrameTs_ = ts;
  lastFrame_ = it->second;
  return lastFrame_;
}

const frame_info_t* ReceiveStore::Frame(unsigned int ts) const { return FindFrame(ts); }

std::vector<unsigned int> ReceiveStore::FrameTimestamps() const {
  std::vector<unsigned int> stamps;
  stamps.reserve(frames_.size());
  for (const auto& entry : frames_) stamps.push_back(entry.first);
  return stamps;
}

frame_info_t& ReceiveStore::FrameFor(unsigned int ts, unsigned int now) {
  if (frame_info_t* found = FindFrame(ts)) return *found;
  frame_info_t* frame = frameRecords_.New();
  frame->createTime = now;
  frame->createTick = clock_.Advance(now);
  frame->released = false;
  try {
    frameNodes_.Insert(frames_, ts, frame);
    ages_.Add(frame->createTick, ts, frame);
    unreleased_.Add(frame->createTick, ts, frame);
  } catch (...) {
    ages_.Remove(frame->createTick, ts);
    auto made = frames_.find(ts);
    if (made != frames_.end()) frameNodes_.Erase(frames_, made);
    frameRecords_.Free(frame);
    throw;
  }
  lastFrameTs_ = ts;
  lastFrame_ = frame;
  return *frame;
}

frame_info_t& ReceiveStore::ListMedia(unsigned int ts, unsigned short seq, unsigned int now) {
  try {
    frame_info_t& frame = FrameFor(ts, now);
    if (frame.mediaSeqList.capacity() == 0) frame.mediaSeqList.reserve(ListRoom());
    frame.mediaSeqList.push_back(seq);
    return frame;
  } catch (...) {
    DropMedia(seq);
    throw;
  }
}

void ReceiveStore::ListFec(unsigned int ts, unsigned short seq, unsigned int now) {
  try {
    std::list<unsigned short>& list = FrameFor(ts, now).fecSeqList;
    seqNodes_.Append(list, seq);
    try {
      RememberKeptFec(ts, seq, std::prev(list.end()));
    } catch (...) {
      seqNodes_.Erase(list, std::prev(list.end()));
      throw;
    }
  } catch (...) {
    auto entry = fecPackets_.find(seq);
    if (entry != fecPackets_.end()) {
      CTevRtpPacket* packet = entry->second;
      EraseFec(entry);
      pool_.Give(packet);
    }
    throw;
  }
}

void ReceiveStore::UnlistFec(unsigned int ts, unsigned short seq) {
  auto it = frames_.find(ts);
  if (it == frames_.end()) return;
  auto place = fecPlaces_.find(seq);
  if (place != fecPlaces_.end() && place->second.ts == ts) {
    seqNodes_.Erase(it->second->fecSeqList, place->second.inFrame);
    ForgetKeptFec(seq);
  }
  DropFrameIfEmpty(it);
}

unit_info_t* ReceiveStore::Unit(unsigned int ts, unsigned short start) {
  frame_info_t* frame = FindFrame(ts);
  if (frame == nullptr) return nullptr;
  auto unit = frame->unitMap.find(start);
  return unit == frame->unitMap.end() ? nullptr : unit->second;
}

unit_info_t& ReceiveStore::UnitFor(frame_info_t& frame, unsigned short start) {
  auto unit = frame.unitMap.find(start);
  if (unit != frame.unitMap.end()) return *unit->second;
  unit_info_t* record = unitRecords_.New();
  *record = unit_info_t{start, 1, 0, 0};
  try {
    unitNodes_.Insert(frame.unitMap, start, record);
  } catch (...) {
    unitRecords_.Free(record);
    throw;
  }
  return *record;
}

void ReceiveStore::DropFrame(unsigned int ts) {
  auto entry = EntryOf(frames_, ts);
  if (entry != frames_.end()) DropFrame(entry);
}

void ReceiveStore::DropFrame(FrameMap::iterator entry) {
  frame_info_t* frame = entry->second;
  for (auto& unit : frame->unitMap) unitRecords_.Free(unit.second);
  unitNodes_.EraseAll(frame->unitMap);
  for (unsigned short seq : frame->mediaSeqList) {
    DropMedia(seq);
    released_.Remove(seq);
    releasedMarkers_.Remove(seq);
  }
  KeepListRoom(frame->mediaSeqList);
  DropKeptFecOf(*frame);
  ages_.Remove(frame->createTick, entry->first);
  if (!frame->released) unreleased_.Remove(frame->createTick, entry->first);
  if (lastFrame_ == frame) lastFrame_ = nullptr;
  frameRecords_.Free(frame);
  frameNodes_.Erase(frames_, entry);
}

std::size_t ReceiveStore::ListRoom() const {
  return std::min(kSpareFrameListRoom, std::max(kMinFrameListRoom, 2 * (listedMeanX16_ / 16)));
}

// A spare record keeps the room of a typical frame, twice the running mean
// of the frames' lists: a record that listed a large frame (an IDR picture,
// a flood's frame) gives the rest back, instead of every record taking the
// room of the largest frame it ever listed while its frame lives out the
// lifetime past the horizon.
void ReceiveStore::KeepListRoom(std::vector<unsigned short>& list) {
  const std::size_t listed = std::min(list.size(), kSpareFrameListRoom) * 16;
  listedMeanX16_ = listedMeanX16_ - listedMeanX16_ / 16 + listed / 16;
  list.clear();
  if (list.capacity() > ListRoom()) std::vector<unsigned short>().swap(list);
}

void ReceiveStore::DropKeptFecOf(frame_info_t& frame) {
  for (unsigned short seq : frame.fecSeqList) {
    auto it = fecPackets_.find(seq);
    if (it == fecPackets_.end()) continue;
    CTevRtpPacket* packet = it->second;
    EraseFec(it);
    pool_.Give(packet);
  }
  seqNodes_.EraseAll(frame.fecSeqList);
}

// A frame whose last packet has left holds nothing that could be handed
// over: its record goes too.
void ReceiveStore::DropFrameIfEmpty(FrameMap::iterator entry) {
  const frame_info_t* frame = entry->second;
  if (frame->mediaSeqList.empty() && frame->fecSeqList.empty() && frame->unitMap.empty()) DropFrame(entry);
}

// Frames leave oldest first, each found through the index of creation
// times, so the pass costs one look at the first frame when none goes.
void ReceiveStore::DropFramesOlderThan(unsigned int now, unsigned int maxAgeMs) {
  const std::uint64_t tick = clock_.Advance(now);
  std::uint64_t createTick = 0;
  unsigned int ts = 0;
  while (ages_.Oldest(&createTick, &ts) && tick - createTick > maxAgeMs) DropFrame(ts);
}

bool ReceiveStore::OldestFrameOlderThan(unsigned int now, unsigned int maxAgeMs, unsigned int* ts) {
  const std::uint64_t tick = clock_.Advance(now);
  std::uint64_t createTick = 0;
  return ages_.Oldest(&createTick, ts) && tick - createTick > maxAgeMs;
}

}  // namespace tevrtp
