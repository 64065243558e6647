// Which kept FEC packets a recovery attempt could now get further with.
// A kept packet whose last attempt found too few of its packets at hand
// waits, untried, until a number in its window becomes present: a media
// number it protects, or (Reed-Solomon) the number of another FEC packet of
// its block. Until then another attempt would find the same and change
// nothing, so each re-scan tries only the packets marked for retry, in
// ascending order of their numbers, the order recovery is defined in.
#ifndef TEVRTP_SESSION_FEC_RETRY_INDEX_H
#define TEVRTP_SESSION_FEC_RETRY_INDEX_H

#include <array>
#include <cstddef>
#include <vector>

#include "seq_bitset.h"

namespace tevrtp {

class FecRetryIndex {
 public:
  // fec entered the FEC store (not marked for retry). Throws when the
  // pages for fec could not be made, and then nothing changed.
  void Add(unsigned short fec);
  // fec left the FEC store.
  void Remove(unsigned short fec);
  void Clear();
  // FEC packets in the store, as this index knows them.
  std::size_t size() const { return count_; }
  // Of them, those numbered in [base, base + span), cyclic.
  int StoredIn(unsigned short base, int span) const { return stored_.CountIn(base, span); }

  // fec waits for one of the media numbers [base, base + span) and, when
  // fecSpan > 0, for one of the FEC numbers [fecBase, fecBase + fecSpan);
  // spans are at most 256.
  void Wait(unsigned short fec, unsigned short base, int span, unsigned short fecBase, int fecSpan);
  // fec is to be tried at every re-scan until it waits again.
  void Retry(unsigned short fec);

  // A media number became present (stored or rebuilt).
  void MediaPresent(unsigned short seq);
  // An FEC packet was stored under seq.
  void FecStored(unsigned short seq);

  // The smallest number >= from marked for retry, or -1; from may be 65536.
  int NextRetry(int from) const;
  void TakeRetry(unsigned short fec) { retry_.Clear(fec); }

 private:
  struct Watcher {
    unsigned short fec;
    unsigned short base;
    int span;
  };
  struct Waiting {
    unsigned short fec;
    unsigned short base;
    unsigned short fecBase;
    bool parity;
  };
  // Watchers by the bucket of the first number they watch: 256 numbers to
  // a bucket, 32 buckets (a window's waiting packets span far fewer than
  // the 8192 numbers after which buckets are shared), so a session holds
  // 1.5 kB of buckets instead of 12 kB.
  static constexpr int kBuckets = 32;
  using Buckets = std::array<std::vector<Watcher>, kBuckets>;

  static void AddWatcher(Buckets& buckets, const Watcher& w);
  static void RemoveWatcher(Buckets& buckets, unsigned short fec, unsigned short base);
  void MarkWatchers(Buckets& buckets, unsigned short seq);
  void Unwait(unsigned short fec);

  SeqBitset stored_;
  SeqBitset retry_;
  std::size_t count_ = 0;
  // A window of at most 256 numbers reaches into the next bucket only.
  Buckets media_;
  Buckets parity_;
  // The waiting packets, ascending, so that removal finds their buckets.
  std::vector<Waiting> waiting_;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_FEC_RETRY_INDEX_H
