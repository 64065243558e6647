// The receive path's indexes follow its stores: every packet stored or
// dropped passes through here, so that the unit walks and the choice of
// FEC packets to retry are answered from bookkeeping kept as packets come
// and go, instead of from walks over the stores.
#include "mmrtp_session_base.h"

#include <algorithm>
#include <memory>

#include "receive_caps.h"
#include "trace_line.h"

void CMMRTPSessionBase::storeMediaPacket(unsigned short seq, CTevRtpPacket* packet) {
  if (mediaBySeq_ == nullptr) mediaBySeq_.reset(new CTevRtpPacket*[kSequenceNumbers]());
  packetNodes_.Insert(mediaPacketMap, seq, packet);
  mediaBySeq_[seq] = packet;
  holdBytes(&heldBytes_, *packet);
  noteNewestMedia(seq);
  // Counted first, so that the boundary questions below find the store and
  // its index in step and answer from the table.
  unitIndex_.Insert(seq, false, false);
  unitIndex_.Insert(seq, isUnitStart(seq) != 0, isUnitEnd(seq) != 0);
  fecRetry_.MediaPresent(seq);
}

void CMMRTPSessionBase::eraseMediaPacket(std::map<unsigned short, CTevRtpPacket*>::iterator entry) {
  releaseBytes(&heldBytes_, *entry->second);
  unitIndex_.Erase(entry->first);
  if (mediaBySeq_ != nullptr) mediaBySeq_[entry->first] = nullptr;
  packetNodes_.Erase(mediaPacketMap, entry);
}

void CMMRTPSessionBase::unstorePacket(unsigned short seq, bool fec) {
  auto& store = fec ? fecPacketMap : mediaPacketMap;
  auto entry = store.find(seq);
  if (entry == store.end()) return;
  CTevRtpPacket* packet = entry->second;
  if (fec) {
    eraseFECPacket(entry);
  } else {
    eraseMediaPacket(entry);
  }
  delete packet;
}

// Rebuilt packets wait only until the merge at the end of the call, where
// room is made for each; while they wait, their bytes have a cap of their
// own, so that one pass over many FEC packets cannot hold without bound.
void CMMRTPSessionBase::storeRecoveredPacket(unsigned short seq, CTevRtpPacket* packet) {
  std::unique_ptr<CTevRtpPacket> owned(packet);
  if (recoveredBytes_ + chargeOf(*packet) > tevrtp::kHeldBytesCap / 4) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithFEC recovered bytes reach the cap, packet dropped, seq = "
                << seq << ", recoveredBytes = " << recoveredBytes_;
    return;
  }
  auto entry = recoveredPacketMap.find(seq);
  if (entry == recoveredPacketMap.end()) {
    packetNodes_.Insert(recoveredPacketMap, seq, packet);
    ++recoveredCount_;
  } else {
    // Never drop a packet already waiting under the same number without freeing it.
    releaseBytes(&recoveredBytes_, *entry->second);
    delete entry->second;
    entry->second = packet;
  }
  owned.release();
  holdBytes(&recoveredBytes_, *packet);
  fecRetry_.MediaPresent(seq);
}

void CMMRTPSessionBase::storeFECPacket(unsigned short seq, CTevRtpPacket* fecPacket) {
  packetNodes_.Insert(fecPacketMap, seq, fecPacket);
  holdBytes(&heldBytes_, *fecPacket);
  // Another packet of its block may now have enough at hand; the packet
  // itself was tried just now.
  fecRetry_.FecStored(seq);
  fecRetry_.Add(seq);
  if (lastFecWait_.waiting) {
    fecRetry_.Wait(seq, lastFecWait_.base, lastFecWait_.span, lastFecWait_.fecBase, lastFecWait_.fecSpan);
  } else {
    fecRetry_.Retry(seq);
  }
}

void CMMRTPSessionBase::eraseFECPacket(std::map<unsigned short, CTevRtpPacket*>::iterator entry) {
  releaseBytes(&heldBytes_, *entry->second);
  forgetKeptFEC(entry->first);
  fecRetry_.Remove(entry->first);
  packetNodes_.Erase(fecPacketMap, entry);
}

void CMMRTPSessionBase::noteFECWaiting(unsigned short base, int span, unsigned short fecBase, int fecSpan) {
  lastFecWait_ = FecWait{true, base, span, fecBase, fecSpan};
}

int CMMRTPSessionBase::indexedUnitStartSeq(unsigned short seq, unsigned short* start) {
  if (!indexesFollowStores()) resyncReceiveIndexes();
  return unitIndex_.FindStart(seq, start);
}

int CMMRTPSessionBase::indexedUnitEndSeq(unsigned short seq, unsigned short* end) {
  if (!indexesFollowStores()) resyncReceiveIndexes();
  return unitIndex_.FindEnd(seq, end);
}

bool CMMRTPSessionBase::indexesFollowStores() const {
  return unitIndex_.size() == mediaPacketMap.size() && fecRetry_.size() == fecPacketMap.size() &&
         recoveredCount_ == recoveredPacketMap.size();
}

// Every kept FEC packet is marked for retry, which makes the next re-scan
// the full one.
void CMMRTPSessionBase::resyncReceiveIndexes() {
  if (mediaBySeq_ != nullptr) std::fill(mediaBySeq_.get(), mediaBySeq_.get() + kSequenceNumbers, nullptr);
  for (const auto& entry : mediaPacketMap) {
    if (mediaBySeq_ == nullptr) mediaBySeq_.reset(new CTevRtpPacket*[kSequenceNumbers]());
    mediaBySeq_[entry.first] = entry.second;
  }
  unitIndex_.Clear();
  for (const auto& entry : mediaPacketMap) {
    unitIndex_.Insert(entry.first, isUnitStart(entry.first) != 0, isUnitEnd(entry.first) != 0);
  }
  fecRetry_.Clear();
  for (const auto& entry : fecPacketMap) {
    fecRetry_.Add(entry.first);
    fecRetry_.Retry(entry.first);
  }
  recoveredCount_ = recoveredPacketMap.size();
  heldBytes_ = 0;
  for (auto* store : {&mediaPacketMap, &fecPacketMap}) {
    for (const auto& entry : *store) holdBytes(&heldBytes_, *entry.second);
  }
  recoveredBytes_ = 0;
  for (const auto& entry : recoveredPacketMap) holdBytes(&recoveredBytes_, *entry.second);
}
