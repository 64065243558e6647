// What gives way when the receive store reaches one of its caps: the oldest
// frame for held bytes, the FEC packet kept longest for the count of kept
// FEC packets; an FEC packet that waits for numbers far from the stream is
// not kept at all. Also the accounting the caps are checked by.
#include "receive_store.h"

#include <algorithm>

#include "receive_caps.h"
#include "trace_line.h"

namespace tevrtp {

std::size_t ReceiveStore::ChargeOf(CTevRtpPacket& packet) {
  return static_cast<std::size_t>(std::max(packet.get_buffer_size(), 0)) + kPacketChargeBytes;
}

void ReceiveStore::Release(std::size_t* held, CTevRtpPacket& packet) {
  *held -= std::min(*held, ChargeOf(packet));
}

void ReceiveStore::MakeRoomFor(std::size_t charge, unsigned int now) {
  clock_.Advance(now);
  std::uint64_t createTick = 0;
  unsigned int ts = 0;
  while (heldBytes_ + charge > kHeldBytesCap && ages_.Oldest(&createTick, &ts)) {
    TEV_WARNING << "CMMRTPSessionBase::InputReceivedData held bytes reach the cap, oldest frame dropped, ts = " << ts
                << ", heldBytes = " << heldBytes_ << ", cap = " << kHeldBytesCap;
    drops_.heldBytesCapFrames += 1;
    DropFrame(ts);
  }
}

bool ReceiveStore::InReach(const FecWait& wait) const {
  if (!wait.waiting || !haveNewestMedia_) return true;
  const int distance = static_cast<short>(static_cast<unsigned short>(wait.base - newestMediaSeq_));
  return distance <= kFecWindowReach && distance >= -kFecWindowReach;
}

// Kept FEC packets leave in the order they were kept.
void ReceiveStore::MakeRoomForKeptFec() {
  while (fecPackets_.size() >= kMaxKeptFecPackets && !fecOrder_.empty()) {
    const unsigned short seq = fecOrder_.front();
    if (Fec(seq) == nullptr) {
      fecOrderNodes_.Erase(fecOrder_, fecOrder_.begin());
      continue;
    }
    TEV_WARNING << "CMMRTPSessionBase::InputReceivedData kept fec packets reach the cap, oldest dropped, seq = "
                << seq << ", cap = " << kMaxKeptFecPackets;
    drops_.keptFecCapPackets += 1;
    DropFec(seq);
  }
}

void ReceiveStore::RememberKeptFec(unsigned int ts, unsigned short seq, std::list<unsigned short>::iterator at) {
  ForgetKeptFec(seq);
  fecOrderNodes_.Append(fecOrder_, seq);
  try {
    fecPlaceNodes_.Insert(fecPlaces_, seq, KeptFecPlace{ts, at, std::prev(fecOrder_.end())});
  } catch (...) {
    fecOrderNodes_.Erase(fecOrder_, std::prev(fecOrder_.end()));
    throw;
  }
}

void ReceiveStore::ForgetKeptFec(unsigned short seq) {
  auto place = fecPlaces_.find(seq);
  if (place != fecPlaces_.end()) {
    fecOrderNodes_.Erase(fecOrder_, place->second.inOrder);
    fecPlaceNodes_.Erase(fecPlaces_, place);
  }
}

}  // namespace tevrtp
