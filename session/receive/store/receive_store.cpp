// The packet stores of the receive path and the indexes that follow them:
// every packet stored or let go passes through here, so that the unit walks
// and the choice of FEC packets to retry are answered from bookkeeping kept
// as packets come and go.
#include "receive_store.h"

#include <algorithm>

#include "prefetch.h"
#include "receive_caps.h"
#include "trace_line.h"

namespace tevrtp {
namespace {

template <class Map>
std::vector<unsigned short> KeysOf(const Map& map) {
  std::vector<unsigned short> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

template <class Map>
CTevRtpPacket* Find(const Map& map, unsigned short seq) {
  auto it = map.find(seq);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

ReceiveStore::~ReceiveStore() { Clear(); }

CTevRtpPacket* ReceiveStore::Fec(unsigned short seq) const { return Find(fecPackets_, seq); }

CTevRtpPacket* ReceiveStore::Recovered(unsigned short seq) const { return Find(recovered_, seq); }

std::vector<unsigned short> ReceiveStore::MediaNumbers() const {
  std::vector<unsigned short> numbers;
  numbers.reserve(media_.size());
  for (int seq = units_.NextStored(0); seq >= 0 && numbers.size() < media_.size();
       seq = seq < kSequenceNumbers - 1 ? units_.NextStored(static_cast<unsigned short>(seq + 1)) : -1) {
    numbers.push_back(static_cast<unsigned short>(seq));
  }
  return numbers;
}

std::vector<unsigned short> ReceiveStore::FecNumbers() const { return KeysOf(fecPackets_); }

std::vector<unsigned short> ReceiveStore::RecoveredNumbers() const { return KeysOf(recovered_); }

void ReceiveStore::PrefetchFor(unsigned short seq) const {
  media_.PrefetchNear(seq);
  units_.PrefetchNear(seq);
  released_.PrefetchNear(seq);
  Prefetch(lastFrame_);
}

// A packet that finds no room goes back to the pool before the failure
// goes on: the caller has handed it over.
void ReceiveStore::PutMedia(unsigned short seq, CTevRtpPacket* packet) {
  try {
    units_.Insert(seq, false, false);
  } catch (...) {
    pool_.Give(packet);
    throw;
  }
  try {
    media_.Put(seq, packet);
  } catch (...) {
    units_.Erase(seq);
    pool_.Give(packet);
    throw;
  }
  Hold(&heldBytes_, *packet);
  NoteNewestMedia(seq);
  retry_.MediaPresent(seq);
}

void ReceiveStore::SetEdges(unsigned short seq, bool start, bool end) {
  if (Media(seq) != nullptr) units_.Insert(seq, start, end);
}

void ReceiveStore::DropMedia(unsigned short seq) {
  CTevRtpPacket* packet = media_.Take(seq);
  if (packet == nullptr) return;
  Release(&heldBytes_, *packet);
  units_.Erase(seq);
  pool_.Give(packet);
}

// Another packet of its block may now have enough at hand; the packet
// itself was tried just now.
void ReceiveStore::PutFec(unsigned short seq, CTevRtpPacket* packet, const FecWait& wait) {
  try {
    retry_.Add(seq);
  } catch (...) {
    pool_.Give(packet);
    throw;
  }
  try {
    packetNodes_.Insert(fecPackets_, seq, packet);
  } catch (...) {
    retry_.Remove(seq);
    pool_.Give(packet);
    throw;
  }
  Hold(&heldBytes_, *packet);
  retry_.FecStored(seq);
  AfterRetry(seq, wait);
}

void ReceiveStore::AfterRetry(unsigned short seq, const FecWait& wait) {
  if (wait.waiting) {
    retry_.Wait(seq, wait.base, wait.span, wait.fecBase, wait.fecSpan);
  } else {
    retry_.Retry(seq);
  }
}

void ReceiveStore::DropFec(unsigned short seq) {
  auto entry = fecPackets_.find(seq);
  if (entry == fecPackets_.end()) return;
  CTevRtpPacket* packet = entry->second;
  UnlistFec(packet->get_timestamp(), seq);
  EraseFec(fecPackets_.find(seq));
  pool_.Give(packet);
}

void ReceiveStore::EraseFec(PacketMap::iterator entry) {
  Release(&heldBytes_, *entry->second);
  ForgetKeptFec(entry->first);
  retry_.Remove(entry->first);
  packetNodes_.Erase(fecPackets_, entry);
}

// Never drop a packet already waiting under the same number without
// freeing it.
void ReceiveStore::PutRecovered(unsigned short seq, CTevRtpPacket* packet) {
  std::unique_ptr<CTevRtpPacket> owned(packet);
  if (recoveredBytes_ + ChargeOf(*packet) > kMaxRecoveredBytes) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithFEC recovered bytes reach the cap, packet dropped, seq = "
                << seq << ", recoveredBytes = " << recoveredBytes_;
    drops_.recoveredBytesCapPackets += 1;
    return;
  }
  auto entry = recovered_.find(seq);
  if (entry == recovered_.end()) {
    packetNodes_.Insert(recovered_, seq, packet);
  } else {
    Release(&recoveredBytes_, *entry->second);
    delete entry->second;
    entry->second = packet;
  }
  owned.release();
  Hold(&recoveredBytes_, *packet);
  retry_.MediaPresent(seq);
}

// Rebuilt packets wait only within one call, so there are few to visit.
int ReceiveStore::PresentMediaIn(unsigned short base, int span) const {
  int present = units_.StoredIn(base, span);
  if (recovered_.empty()) return present;
  const auto addRebuilt = [&](int from, int to) {
    for (auto it = recovered_.lower_bound(static_cast<unsigned short>(from)); it != recovered_.end() && it->first < to;
         ++it) {
      if (Media(it->first) == nullptr) ++present;
    }
  };
  const int tail = std::min(span, kSequenceNumbers - base);
  addRebuilt(base, base + tail);
  if (span > tail) addRebuilt(0, span - tail);
  return present;
}

std::unique_ptr<CTevRtpPacket> ReceiveStore::TakeRecovered() {
  if (recovered_.empty()) return nullptr;
  std::unique_ptr<CTevRtpPacket> packet(recovered_.begin()->second);
  packetNodes_.Erase(recovered_, recovered_.begin());
  Release(&recoveredBytes_, *packet);
  return packet;
}

void ReceiveStore::NoteNewestMedia(unsigned short seq) {
  const unsigned short d = static_cast<unsigned short>(seq - newestMediaSeq_);
  if (!haveNewestMedia_ || (d != 0 && d <= 0x8000u)) newestMediaSeq_ = seq;
  haveNewestMedia_ = true;
}

void ReceiveStore::Clear() {
  for (auto& entry : frames_) {
    frame_info_t* frame = entry.second;
    for (auto& unit : frame->unitMap) delete unit.second;
    delete frame;
  }
  frames_.clear();
  lastFrame_ = nullptr;
  for (PacketMap* store : {&fecPackets_, &recovered_}) {
    for (auto& entry : *store) delete entry.second;
    store->clear();
  }
  media_.Clear();
  units_.Clear();
  retry_.Clear();
  ages_.Clear();
  unreleased_.Clear();
  released_.Clear();
  releasedMarkers_.Clear();
  heldBytes_ = 0;
  recoveredBytes_ = 0;
  fecPlaceNodes_.EraseAll(fecPlaces_);
  fecOrderNodes_.EraseAll(fecOrder_);
}

}  // namespace tevrtp
