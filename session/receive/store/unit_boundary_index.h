// Which sequence numbers the media store holds and which of those open or
// close a NAL unit, kept as packets are stored and dropped, so that the
// unit walks of the receive path (back to a unit's first packet, forward to
// its last) are answered without visiting the packets in between.
#ifndef TEVRTP_SESSION_UNIT_BOUNDARY_INDEX_H
#define TEVRTP_SESSION_UNIT_BOUNDARY_INDEX_H

#include <cstddef>

#include "seq_bitset.h"

namespace tevrtp {

class UnitBoundaryIndex {
 public:
  UnitBoundaryIndex();

  // seq entered the store; start and end are its own boundary flags.
  // Throws when the pages for seq could not be made, and then nothing
  // changed; never throws for a number stored already.
  void Insert(unsigned short seq, bool start, bool end);
  // seq left the store.
  void Erase(unsigned short seq);
  void Clear();
  // What Insert and the walks from seq read first, about to be read.
  void PrefetchNear(unsigned short seq) const {
    stored_.PrefetchNear(seq);
    gapOrStart_.PrefetchNear(seq);
    gapOrEnd_.PrefetchNear(seq);
    gapOrBoundary_.PrefetchNear(seq);
  }
  std::size_t size() const { return count_; }
  // Stored numbers among [base, base + span), cyclic.
  int StoredIn(unsigned short base, int span) const { return stored_.CountIn(base, span); }
  // The smallest stored number >= from, or -1.
  int NextStored(unsigned short from) const { return stored_.FindAtOrAbove(from); }

  // The walk backwards from seq over stored numbers to the first one that
  // starts a unit: 1 with *start written, or 0 (seq not stored, a gap or a
  // packet that ends another unit first, or all 65536 numbers stored with
  // no start among them).
  int FindStart(unsigned short seq, unsigned short* start) const;
  // The walk forwards from seq to the first stored number that ends a
  // unit: 1 with *end written; 0 at a gap, *end then holding the last
  // number before it (untouched when seq itself is not stored), or after
  // 65536 numbers without an end, *end then seq - 1.
  int FindEnd(unsigned short seq, unsigned short* end) const;

 private:
  void PinAll(unsigned short seq);

  SeqBitset stored_;
  // A walk stops at the numbers in these sets: a gap, or a boundary.
  SeqBitset gapOrStart_;
  SeqBitset gapOrEnd_;
  SeqBitset gapOrBoundary_;
  std::size_t count_ = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_UNIT_BOUNDARY_INDEX_H
