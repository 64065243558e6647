// A set of 16-bit sequence numbers held as a bitmap with two summary
// levels, so that the member nearest to a number in either direction is
// found with a handful of word scans, however far away it is.
#ifndef TEVRTP_SESSION_SEQ_BITSET_H
#define TEVRTP_SESSION_SEQ_BITSET_H

#include <array>
#include <cstdint>

#include "prefetch.h"

namespace tevrtp {

class SeqBitset {
 public:
  // Every number a member (full) or none.
  explicit SeqBitset(bool full = false) { Fill(full); }

  void Fill(bool full);
  void Set(unsigned short s);
  void Clear(unsigned short s);
  bool Test(unsigned short s) const { return (words_[s >> 6] >> (s & 63)) & 1u; }
  // The word of s and its summary, about to be read.
  void PrefetchNear(unsigned short s) const {
    Prefetch(&words_[s >> 6]);
    Prefetch(&summary_[s >> 12]);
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
  static constexpr int kWords = 65536 / 64;
  static constexpr int kSummaries = kWords / 64;
  // Members in [from, to), 0 <= from <= to <= 65536.
  int CountRange(int from, int to) const;
  // Bit w of summary_[i] is set when words_[64 i + w] is not zero; bit i of
  // top_ when summary_[i] is not zero.
  std::array<std::uint64_t, kWords> words_;
  std::array<std::uint64_t, kSummaries> summary_;
  std::uint32_t top_ = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SEQ_BITSET_H
