#include "unit_boundary_index.h"

namespace tevrtp {

UnitBoundaryIndex::UnitBoundaryIndex()
    : stored_(false), gapOrStart_(true), gapOrEnd_(true), gapOrBoundary_(true) {}

void UnitBoundaryIndex::Insert(unsigned short seq, bool start, bool end) {
  if (!stored_.Test(seq)) {
    PinAll(seq);
    ++count_;
  }
  stored_.Set(seq);
  if (start) {
    gapOrStart_.Set(seq);
  } else {
    gapOrStart_.Clear(seq);
  }
  if (end) {
    gapOrEnd_.Set(seq);
  } else {
    gapOrEnd_.Clear(seq);
  }
  if (start || end) {
    gapOrBoundary_.Set(seq);
  } else {
    gapOrBoundary_.Clear(seq);
  }
}

void UnitBoundaryIndex::Erase(unsigned short seq) {
  if (!stored_.Test(seq)) return;
  --count_;
  stored_.Clear(seq);
  gapOrStart_.Set(seq);
  gapOrEnd_.Set(seq);
  gapOrBoundary_.Set(seq);
  for (SeqBitset* set : {&stored_, &gapOrStart_, &gapOrEnd_, &gapOrBoundary_}) set->Unpin(seq);
}

// A number stored pins its page in each set, so that every later write of
// its bits finds the page there; a page made fails before anything of seq
// changed. Its last stored number leaves every bit of the page a gap, the
// fill of each set, when the pins go.
void UnitBoundaryIndex::PinAll(unsigned short seq) {
  SeqBitset* const sets[] = {&stored_, &gapOrStart_, &gapOrEnd_, &gapOrBoundary_};
  std::size_t pinned = 0;
  try {
    for (; pinned < 4; ++pinned) sets[pinned]->Pin(seq);
  } catch (...) {
    while (pinned > 0) sets[--pinned]->Unpin(seq);
    throw;
  }
}

void UnitBoundaryIndex::Clear() {
  stored_.Fill(false);
  gapOrStart_.Fill(true);
  gapOrEnd_.Fill(true);
  gapOrBoundary_.Fill(true);
  count_ = 0;
}

int UnitBoundaryIndex::FindStart(unsigned short seq, unsigned short* start) const {
  if (!stored_.Test(seq)) return 0;
  if (!gapOrStart_.Test(seq)) {
    // Behind seq, the walk ends at a gap, at a start, or at a packet that
    // ends another unit; only a start that ends nothing opens seq's unit.
    const int stop = gapOrBoundary_.FindBackwardCyclic(static_cast<unsigned short>(seq - 1));
    if (stop < 0 || stop == seq) return 0;
    const unsigned short at = static_cast<unsigned short>(stop);
    if (!stored_.Test(at) || gapOrEnd_.Test(at)) return 0;
    seq = at;
  }
  *start = seq;
  return 1;
}

int UnitBoundaryIndex::FindEnd(unsigned short seq, unsigned short* end) const {
  if (!stored_.Test(seq)) return 0;
  const int stop = gapOrEnd_.FindForwardCyclic(seq);
  if (stop < 0) {
    *end = static_cast<unsigned short>(seq - 1);
    return 0;
  }
  if (stored_.Test(static_cast<unsigned short>(stop))) {
    *end = static_cast<unsigned short>(stop);
    return 1;
  }
  *end = static_cast<unsigned short>(stop - 1);
  return 0;
}

}  // namespace tevrtp
