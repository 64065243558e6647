#include "media_seq_table.h"

namespace tevrtp {

void MediaSeqTable::Put(unsigned short seq, CTevRtpPacket* packet) {
  std::unique_ptr<Page>& page = pages_[seq >> kPageBits];
  if (page == nullptr) {
    if (spare_.empty()) {
      page = std::make_unique<Page>();
    } else {
      page = std::move(spare_.back());
      spare_.pop_back();
    }
    ++pagesInUse_;
  }
  const int at = seq & kPageMask;
  CTevRtpPacket*& slot = page->slots[static_cast<std::size_t>(at)];
  if (slot == nullptr) {
    ++page->used;
    ++count_;
  }
  slot = packet;
  page->stamps[static_cast<std::size_t>(at)] = packet != nullptr ? packet->get_timestamp() : 0;
  const std::uint64_t bit = std::uint64_t{1} << (at % 64);
  std::uint64_t& word = page->markers[static_cast<std::size_t>(at / 64)];
  word = packet != nullptr && packet->get_marker_flag() ? word | bit : word & ~bit;
}

// The spare list keeps room for kSparePages from the first page that goes,
// so giving a page back never allocates after that; a page that finds no
// room is freed.
CTevRtpPacket* MediaSeqTable::Take(unsigned short seq) {
  std::unique_ptr<Page>& page = pages_[seq >> kPageBits];
  if (page == nullptr) return nullptr;
  CTevRtpPacket*& slot = page->slots[seq & kPageMask];
  CTevRtpPacket* packet = slot;
  if (packet == nullptr) return nullptr;
  slot = nullptr;
  --count_;
  if (--page->used == 0) {
    --pagesInUse_;
    if (spare_.size() < kSparePages) {
      try {
        spare_.reserve(kSparePages);
        spare_.push_back(std::move(page));
      } catch (...) {
      }
    }
    page.reset();
  }
  return packet;
}

void MediaSeqTable::Clear() {
  for (std::unique_ptr<Page>& page : pages_) {
    if (page == nullptr) continue;
    for (CTevRtpPacket* packet : page->slots) delete packet;
    page.reset();
  }
  spare_.clear();
  count_ = 0;
  pagesInUse_ = 0;
}

}  // namespace tevrtp
