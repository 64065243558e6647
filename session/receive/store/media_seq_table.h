// The stored media packet of each sequence number, in pages of 256 numbers
// made when a number in them is first stored and given up when their last
// packet leaves: a session holds pages for the numbers in its window (a
// few for a real stream) instead of a pointer for each of the 65,536
// numbers, and finding a packet is still two loads. A page that empties is
// kept for the next one the stream reaches (at most kSparePages), so a
// running stream moves through the numbers without going to the heap.
// Beside each packet the page keeps its timestamp and marker, read once
// when it is stored: letting a frame's packets go then asks the page, not
// the packets, whose lines a session met again after many others finds
// out of the cache.
#ifndef TEVRTP_SESSION_MEDIA_SEQ_TABLE_H
#define TEVRTP_SESSION_MEDIA_SEQ_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "prefetch.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

class MediaSeqTable {
 public:
  MediaSeqTable() = default;
  MediaSeqTable(const MediaSeqTable&) = delete;
  MediaSeqTable& operator=(const MediaSeqTable&) = delete;

  CTevRtpPacket* Get(unsigned short seq) const {
    const Page* page = pages_[seq >> kPageBits].get();
    return page != nullptr ? page->slots[seq & kPageMask] : nullptr;
  }
  // The page entry of seq and, when the page is there, its slot, about to
  // be read.
  void PrefetchNear(unsigned short seq) const {
    const Page* page = pages_[seq >> kPageBits].get();
    if (page != nullptr) Prefetch(&page->slots[seq & kPageMask]);
  }
  // The timestamp and the marker of the packet under seq, which Get finds.
  unsigned int TimestampOf(unsigned short seq) const { return pages_[seq >> kPageBits]->stamps[seq & kPageMask]; }
  bool MarkerOf(unsigned short seq) const {
    const Page& page = *pages_[seq >> kPageBits];
    const int at = seq & kPageMask;
    return ((page.markers[static_cast<std::size_t>(at / 64)] >> (at % 64)) & 1u) != 0;
  }
  // Stores packet under a number that holds none; throws when no page
  // could be made, and then nothing changed.
  void Put(unsigned short seq, CTevRtpPacket* packet);
  // The packet under seq leaves the table, now the caller's; null if none.
  CTevRtpPacket* Take(unsigned short seq);
  std::size_t size() const { return count_; }
  // Pages in use, spares aside.
  std::size_t PagesInUse() const { return pagesInUse_; }
  // Deletes every packet left and gives up the pages.
  void Clear();

  static constexpr int kPageBits = 8;
  static constexpr int kPageNumbers = 1 << kPageBits;
  // Spare pages kept: a stream fills one page after another, so one is
  // enough for the step to the next; a second covers a reordered edge.
  static constexpr std::size_t kSparePages = 2;

 private:
  static constexpr int kPageMask = kPageNumbers - 1;
  static constexpr int kPages = 65536 / kPageNumbers;
  struct Page {
    std::array<CTevRtpPacket*, kPageNumbers> slots{};
    std::array<unsigned int, kPageNumbers> stamps{};
    std::array<std::uint64_t, kPageNumbers / 64> markers{};
    int used = 0;
  };

  std::array<std::unique_ptr<Page>, kPages> pages_{};
  std::vector<std::unique_ptr<Page>> spare_;
  std::size_t count_ = 0;
  std::size_t pagesInUse_ = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_MEDIA_SEQ_TABLE_H
