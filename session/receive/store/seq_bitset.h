// A set of 16-bit sequence numbers held as a bitmap with two summary
// levels, so that the member nearest to a number in either direction is
// found with a handful of word scans, however far away it is.
//
// The bitmap is held in pages of 4096 numbers, one per summary word: a
// page not held reads as the set's fill (every number in it a member, or
// none), so a session's window takes a page or two instead of 8 KiB. A
// write that makes a page differ from the fill makes the page, and may
// throw; an owner that must not fail later pins the page of a number first
// (Pin, which may throw and then changes nothing): writes to a pinned page
// never throw, and the page goes when its last pin does, once its owner
// has brought it back to the fill. Pages made by writes alone stay until
// Fill.
#ifndef TEVRTP_SESSION_SEQ_BITSET_H
#define TEVRTP_SESSION_SEQ_BITSET_H

#include <array>
#include <cstdint>
#include <memory>

#include "prefetch.h"

namespace tevrtp {

class SeqBitset {
 public:
  // Every number a member (full) or none.
  explicit SeqBitset(bool full = false) { Fill(full); }

  // Every number a member or none; every page goes.
  void Fill(bool full);
  void Set(unsigned short s);
  void Clear(unsigned short s);
  bool Test(unsigned short s) const { return (Word(s >> 6) >> (s & 63)) & 1u; }
  // The page of s stays held until as many Unpin calls; throws when it
  // could not be made, and then nothing changed.
  void Pin(unsigned short s);
  // The owner has brought the page of s back to the fill when its last pin
  // goes.
  void Unpin(unsigned short s);
  // Pages held now.
  int Pages() const;
  // The word of s and its summary, about to be read.
  void PrefetchNear(unsigned short s) const {
    const Page* page = pages_[s >> kPageBits].get();
    if (page != nullptr) Prefetch(&page->words[(s >> 6) & (kPageWords - 1)]);
    Prefetch(&summary_[s >> kPageBits]);
  }

  // The largest member <= s, or -1.
  int FindAtOrBelow(unsigned short s) const;
  // The smallest member >= s, or -1.
  int FindAtOrAbove(unsigned short s) const;
  // The first member met walking from s downwards, past 0 to 65535 and on;
  // -1 when the set is empty.
  int FindBackwardCyclic(unsigned short s) const;
  // The same walking upwards, past 65535 to 0.
  int FindForwardCyclic(unsigned short s) const;
  // Members among the span numbers from base upwards, past 65535 to 0;
  // span at most 65536.
  int CountIn(unsigned short base, int span) const;

 private:
  static constexpr int kPageBits = 12;
  static constexpr int kPageWords = (1 << kPageBits) / 64;
  static constexpr int kPages = 65536 >> kPageBits;
  struct Page {
    std::array<std::uint64_t, kPageWords> words;
  };
  // The word w of the bitmap, the fill's when its page is not held.
  std::uint64_t Word(int w) const {
    const Page* page = pages_[static_cast<std::size_t>(w / kPageWords)].get();
    return page != nullptr ? page->words[static_cast<std::size_t>(w % kPageWords)] : fillWord_;
  }
  // The page of s, made with the fill when missing (may throw).
  Page& PageFor(unsigned short s);
  void NoteWord(int w, std::uint64_t value);
  // Members in [from, to), 0 <= from <= to <= 65536.
  int CountRange(int from, int to) const;
  // Bit w of summary_[i] is set when word 64 i + w is not zero; bit i of
  // top_ when summary_[i] is not zero.
  std::array<std::unique_ptr<Page>, kPages> pages_{};
  // The pins of each page, beside the page entries rather than in the
  // page, so that pinning touches no line of a page made long ago.
  std::array<int, kPages> pins_{};
  std::array<std::uint64_t, kPages> summary_;
  std::uint32_t top_ = 0;
  std::uint64_t fillWord_ = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SEQ_BITSET_H
