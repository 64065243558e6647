#include "fec_retry_index.h"

#include <algorithm>

namespace tevrtp {
namespace {

// Windows 8192 numbers apart share a bucket; a watcher is marked only when
// the number is in its own window.
int BucketOf(unsigned short seq) { return (seq >> 8) % 32; }

}  // namespace

// A kept number pins its page in both sets, so that marking it for retry
// later finds the page there; its page's last number leaves both empty,
// their fill, when the pins go.
void FecRetryIndex::Add(unsigned short fec) {
  if (stored_.Test(fec)) return;
  stored_.Pin(fec);
  try {
    retry_.Pin(fec);
  } catch (...) {
    stored_.Unpin(fec);
    throw;
  }
  stored_.Set(fec);
  ++count_;
}

void FecRetryIndex::Remove(unsigned short fec) {
  if (!stored_.Test(fec)) return;
  stored_.Clear(fec);
  --count_;
  retry_.Clear(fec);
  Unwait(fec);
  stored_.Unpin(fec);
  retry_.Unpin(fec);
}

void FecRetryIndex::Clear() {
  stored_.Fill(false);
  retry_.Fill(false);
  count_ = 0;
  for (auto& bucket : media_) bucket.clear();
  for (auto& bucket : parity_) bucket.clear();
  waiting_.clear();
}

void FecRetryIndex::Wait(unsigned short fec, unsigned short base, int span, unsigned short fecBase,
                         int fecSpan) {
  auto at = std::lower_bound(waiting_.begin(), waiting_.end(), fec,
                             [](const Waiting& w, unsigned short f) { return w.fec < f; });
  // A packet's header does not change, so a packet that waits again waits
  // for the same window.
  if (at != waiting_.end() && at->fec == fec) return;
  waiting_.insert(at, Waiting{fec, base, fecBase, fecSpan > 0});
  AddWatcher(media_, Watcher{fec, base, span});
  if (fecSpan > 0) AddWatcher(parity_, Watcher{fec, fecBase, fecSpan});
}

void FecRetryIndex::Retry(unsigned short fec) {
  Unwait(fec);
  retry_.Set(fec);
}

void FecRetryIndex::Unwait(unsigned short fec) {
  auto at = std::lower_bound(waiting_.begin(), waiting_.end(), fec,
                             [](const Waiting& w, unsigned short f) { return w.fec < f; });
  if (at == waiting_.end() || at->fec != fec) return;
  RemoveWatcher(media_, fec, at->base);
  if (at->parity) RemoveWatcher(parity_, fec, at->fecBase);
  waiting_.erase(at);
}

void FecRetryIndex::AddWatcher(Buckets& buckets, const Watcher& w) { buckets[BucketOf(w.base)].push_back(w); }

void FecRetryIndex::RemoveWatcher(Buckets& buckets, unsigned short fec, unsigned short base) {
  std::vector<Watcher>& bucket = buckets[BucketOf(base)];
  for (std::size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i].fec != fec) continue;
    bucket[i] = bucket.back();
    bucket.pop_back();
    return;
  }
}

void FecRetryIndex::MarkWatchers(Buckets& buckets, unsigned short seq) {
  const int here = BucketOf(seq);
  for (int b : {here, (here + kBuckets - 1) % kBuckets}) {
    for (const Watcher& w : buckets[b]) {
      if (static_cast<unsigned short>(seq - w.base) < w.span) retry_.Set(w.fec);
    }
  }
}

void FecRetryIndex::MediaPresent(unsigned short seq) { MarkWatchers(media_, seq); }

void FecRetryIndex::FecStored(unsigned short seq) { MarkWatchers(parity_, seq); }

int FecRetryIndex::NextRetry(int from) const {
  if (from > 0xFFFF) return -1;
  return retry_.FindAtOrAbove(static_cast<unsigned short>(from));
}

}  // namespace tevrtp
