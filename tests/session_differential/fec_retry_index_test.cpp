// The choice of FEC packets to retry against a plain model: a waiting
// packet is marked exactly when a number of one of its windows becomes
// present, windows crossing 65535 to 0 and bucket edges included, and a
// packet that left the store is never offered again.
#include "fec_retry_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

struct Window {
  unsigned short base;
  int span;
  bool Holds(unsigned short s) const { return static_cast<unsigned short>(s - base) < span; }
};

struct Model {
  struct Entry {
    bool waiting = false;
    Window media{0, 0};
    Window parity{0, 0};
  };
  std::map<unsigned short, Entry> stored;
  std::set<unsigned short> retry;

  void Present(unsigned short s, bool parity) {
    for (auto& [fec, e] : stored) {
      if (e.waiting && (parity ? e.parity.Holds(s) : e.media.Holds(s))) retry.insert(fec);
    }
  }
};

std::set<unsigned short> Offered(const tevrtp::FecRetryIndex& index) {
  std::set<unsigned short> offered;
  for (int next = index.NextRetry(0); next >= 0; next = index.NextRetry(next + 1)) {
    offered.insert(static_cast<unsigned short>(next));
  }
  return offered;
}

TEST(FecRetryIndexTest, MarksExactlyTheWaitersOfANewlyPresentNumber) {
  std::mt19937 rng(23);
  tevrtp::FecRetryIndex index;
  Model model;
  // Numbers near a bucket edge and near the wrap, so windows cross both.
  auto near = [&](unsigned short centre) { return static_cast<unsigned short>(centre + rng() % 600 - 300); };
  const unsigned short centres[] = {0, 256, 40000};
  for (int op = 0; op < 20000; ++op) {
    const unsigned short centre = centres[rng() % 3];
    const unsigned short fec = near(centre);
    switch (rng() % 6) {
      case 0: {
        index.Add(fec);
        model.stored[fec];
        const Window media{near(centre), 1 + static_cast<int>(rng() % 256)};
        const Window parity{near(centre), static_cast<int>(rng() % 3) * 40};
        index.Wait(fec, media.base, media.span, parity.base, parity.span);
        Model::Entry& e = model.stored[fec];
        if (!e.waiting) e = Model::Entry{true, media, parity};
        break;
      }
      case 1:
        index.Remove(fec);
        model.stored.erase(fec);
        model.retry.erase(fec);
        break;
      case 2:
        if (model.stored.count(fec) == 0) break;
        index.Retry(fec);
        model.stored[fec].waiting = false;
        model.retry.insert(fec);
        break;
      case 3: {
        const unsigned short s = near(centre);
        index.MediaPresent(s);
        model.Present(s, false);
        break;
      }
      case 4: {
        const unsigned short s = near(centre);
        index.FecStored(s);
        model.Present(s, true);
        break;
      }
      default:
        if (model.retry.empty()) break;
        index.TakeRetry(*model.retry.begin());
        model.retry.erase(model.retry.begin());
        break;
    }
    ASSERT_EQ(index.size(), model.stored.size());
    ASSERT_EQ(Offered(index), model.retry) << "after operation " << op;
  }
}

}  // namespace
