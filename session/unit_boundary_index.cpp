#include "unit_boundary_index.h"

namespace tevrtp {

UnitBoundaryIndex::UnitBoundaryIndex() : stored_(false), gapOrStart_(true), gapOrEnd_(true) {}

void UnitBoundaryIndex::Insert(unsigned short seq, bool start, bool end) {
  if (!stored_.Test(seq)) ++count_;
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
}

void UnitBoundaryIndex::Erase(unsigned short seq) {
  if (!stored_.Test(seq)) return;
  --count_;
  stored_.Clear(seq);
  gapOrStart_.Set(seq);
  gapOrEnd_.Set(seq);
}

void UnitBoundaryIndex::Clear() {
  stored_.Fill(false);
  gapOrStart_.Fill(true);
  gapOrEnd_.Fill(true);
  count_ = 0;
}

int UnitBoundaryIndex::FindStart(unsigned short seq, unsigned short* start) const {
  if (!stored_.Test(seq)) return 0;
  const int stop = gapOrStart_.FindBackwardCyclic(seq);
  if (stop < 0 || !stored_.Test(static_cast<unsigned short>(stop))) return 0;
  *start = static_cast<unsigned short>(stop);
  return 1;
}

int UnitBoundaryIndex::FindEnd(unsigned short seq, unsigned short* end) const {
  if (!stored_.Test(seq)) return 0;
  // The search includes seq itself, so a packet that ends its unit is its own answer.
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
