#include "seq_marks.h"

#include <new>

namespace tevrtp {

bool SeqMarks::Put(unsigned short s) {
  std::unique_ptr<Page>& page = pages_[s >> kPageBits];
  if (page == nullptr) {
    try {
      page = std::make_unique<Page>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  std::uint64_t& word = page->words[(s & kPageMask) >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (s & 63);
  if ((word & bit) == 0) page->members += 1;
  word |= bit;
  return true;
}

void SeqMarks::Remove(unsigned short s) {
  std::unique_ptr<Page>& page = pages_[s >> kPageBits];
  if (page == nullptr) return;
  std::uint64_t& word = page->words[(s & kPageMask) >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (s & 63);
  if ((word & bit) == 0) return;
  word &= ~bit;
  if (--page->members == 0) page.reset();
}

void SeqMarks::Clear() {
  for (std::unique_ptr<Page>& page : pages_) page.reset();
}

int SeqMarks::Pages() const {
  int n = 0;
  for (const std::unique_ptr<Page>& page : pages_) n += page != nullptr ? 1 : 0;
  return n;
}

}  // namespace tevrtp
