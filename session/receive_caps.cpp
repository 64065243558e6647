// What gives way when a receiving session reaches one of its caps: the
// oldest frame for held bytes, the FEC packet kept longest for the count of
// kept FEC packets; an FEC packet that waits for numbers far from the
// stream is not kept at all. Also the accounting the caps are checked by.
#include "mmrtp_session_base.h"

#include <algorithm>

#include "receive_caps.h"
#include "trace_line.h"

std::size_t CMMRTPSessionBase::chargeOf(CTevRtpPacket& packet) {
  return static_cast<std::size_t>(std::max(packet.get_buffer_size(), 0)) + tevrtp::kPacketChargeBytes;
}

void CMMRTPSessionBase::holdBytes(std::size_t* held, CTevRtpPacket& packet) { *held += chargeOf(packet); }

void CMMRTPSessionBase::releaseBytes(std::size_t* held, CTevRtpPacket& packet) {
  *held -= std::min(*held, chargeOf(packet));
}

void CMMRTPSessionBase::makeRoomFor(std::size_t charge) {
  syncFrameAges();
  unsigned int createTime = 0;
  unsigned int ts = 0;
  while (heldBytes_ + charge > tevrtp::kHeldBytesCap && frameAges_.Oldest(LastReceivedTime, &createTime, &ts)) {
    TEV_WARNING << "CMMRTPSessionBase::InputReceivedData held bytes reach the cap, oldest frame dropped, ts = " << ts
                << ", heldBytes = " << heldBytes_ << ", cap = " << tevrtp::kHeldBytesCap;
    dropFrame(frameMap.find(ts));
  }
}

bool CMMRTPSessionBase::fecWindowInReach() const {
  if (!lastFecWait_.waiting || !haveNewestMedia_) return true;
  const int distance = static_cast<short>(static_cast<unsigned short>(lastFecWait_.base - newestMediaSeq_));
  return distance <= tevrtp::kFecWindowReach && distance >= -tevrtp::kFecWindowReach;
}

void CMMRTPSessionBase::noteNewestMedia(unsigned short seq) {
  if (!haveNewestMedia_ || compareSeq(seq, newestMediaSeq_) > 0) newestMediaSeq_ = seq;
  haveNewestMedia_ = true;
}

// Kept FEC packets leave in the order they were kept.
void CMMRTPSessionBase::makeRoomForKeptFEC() {
  while (fecPacketMap.size() >= tevrtp::kMaxKeptFecPackets && !fecOrder_.empty()) {
    const unsigned short seq = fecOrder_.front();
    auto entry = fecPacketMap.find(seq);
    if (entry == fecPacketMap.end()) {
      fecOrderNodes_.Erase(fecOrder_, fecOrder_.begin());
      continue;
    }
    TEV_WARNING << "CMMRTPSessionBase::InputReceivedData kept fec packets reach the cap, oldest dropped, seq = "
                << seq << ", cap = " << tevrtp::kMaxKeptFecPackets;
    CTevRtpPacket* fecPacket = entry->second;
    removeFECPacketFromFrame(fecPacket->get_timestamp(), seq);
    eraseFECPacket(fecPacketMap.find(seq));
    recyclePacket(fecPacket);
  }
}

void CMMRTPSessionBase::rememberKeptFEC(unsigned int ts, unsigned short seq, std::list<unsigned short>::iterator at) {
  forgetKeptFEC(seq);
  fecOrderNodes_.Append(fecOrder_, seq);
  try {
    fecPlaceNodes_.Insert(fecPlaces_, seq, KeptFecPlace{ts, at, std::prev(fecOrder_.end())});
  } catch (...) {
    fecOrderNodes_.Erase(fecOrder_, std::prev(fecOrder_.end()));
    throw;
  }
}

void CMMRTPSessionBase::forgetKeptFEC(unsigned short seq) {
  auto place = fecPlaces_.find(seq);
  if (place != fecPlaces_.end()) {
    fecOrderNodes_.Erase(fecOrder_, place->second.inOrder);
    fecPlaceNodes_.Erase(fecPlaces_, place);
  }
}

// A frame whose last packet has left holds nothing that could be handed
// over: its record goes too.
void CMMRTPSessionBase::dropFrameIfEmpty(std::map<unsigned int, frame_info_t*>::iterator entry) {
  const frame_info_t* frame = entry->second;
  if (frame->mediaSeqList.empty() && frame->fecSeqList.empty() && frame->unitMap.empty()) dropFrame(entry);
}
