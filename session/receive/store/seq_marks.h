// A set of 16-bit sequence numbers asked only whether a number is in it,
// held in pages of 4096 numbers made when a number in them is first put
// and given up when their last number leaves: the numbers of a session's
// window take a page or two (512 bytes each) instead of a bitmap of all
// 65,536. Putting a number may find no memory for its page; it then stays
// out and Put says so, and its owner chooses what stands in for it.
#ifndef TEVRTP_SESSION_SEQ_MARKS_H
#define TEVRTP_SESSION_SEQ_MARKS_H

#include <array>
#include <cstdint>
#include <memory>

#include "prefetch.h"

namespace tevrtp {

class SeqMarks {
 public:
  bool Test(unsigned short s) const {
    const Page* page = pages_[s >> kPageBits].get();
    return page != nullptr && ((page->words[(s & kPageMask) >> 6] >> (s & 63)) & 1u) != 0;
  }
  // The page entry of s and, when the page is there, the word of s, about
  // to be read.
  void PrefetchNear(unsigned short s) const {
    const Page* page = pages_[s >> kPageBits].get();
    if (page != nullptr) Prefetch(&page->words[(s & kPageMask) >> 6]);
  }
  // False when the number's page could not be made.
  bool Put(unsigned short s);
  void Remove(unsigned short s);
  void Clear();
  // Pages held now.
  int Pages() const;

 private:
  static constexpr int kPageBits = 12;
  static constexpr int kPageMask = (1 << kPageBits) - 1;
  static constexpr int kPages = 65536 >> kPageBits;
  struct Page {
    std::array<std::uint64_t, (1 << kPageBits) / 64> words{};
    int members = 0;
  };
  std::array<std::unique_ptr<Page>, kPages> pages_{};
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SEQ_MARKS_H
