#include "seq_bitset.h"

#include <algorithm>
#include <bitset>

namespace tevrtp {
namespace {

// Positions of the highest and lowest set bit of a non-zero value.
#if defined(__GNUC__) || defined(__clang__)
int HighestBit(std::uint64_t v) { return 63 - __builtin_clzll(v); }
int LowestBit(std::uint64_t v) { return __builtin_ctzll(v); }
#else
int HighestBit(std::uint64_t v) {
  int bit = 0;
  for (int step = 32; step > 0; step /= 2) {
    if ((v >> step) != 0) {
      v >>= step;
      bit += step;
    }
  }
  return bit;
}
int LowestBit(std::uint64_t v) { return HighestBit(v & (~v + 1)); }
#endif

// Bits 0 .. b of a word.
std::uint64_t UpTo(int b) { return b >= 63 ? ~0ull : (2ull << b) - 1; }
// Bits b .. 63 of a word.
std::uint64_t From(int b) { return b > 63 ? 0 : ~0ull << b; }

}  // namespace

void SeqBitset::Fill(bool full) {
  for (std::unique_ptr<Page>& page : pages_) page.reset();
  pins_.fill(0);
  fillWord_ = full ? ~0ull : 0;
  summary_.fill(full ? ~0ull : 0);
  top_ = full ? (1u << kPages) - 1 : 0;
}

SeqBitset::Page& SeqBitset::PageFor(unsigned short s) {
  std::unique_ptr<Page>& page = pages_[s >> kPageBits];
  if (page == nullptr) {
    page = std::make_unique<Page>();
    page->words.fill(fillWord_);
  }
  return *page;
}

void SeqBitset::Pin(unsigned short s) {
  PageFor(s);
  pins_[s >> kPageBits] += 1;
}

void SeqBitset::Unpin(unsigned short s) {
  int& pins = pins_[s >> kPageBits];
  if (pins == 0) return;
  if (--pins == 0) pages_[s >> kPageBits].reset();
}

int SeqBitset::Pages() const {
  int n = 0;
  for (const std::unique_ptr<Page>& page : pages_) n += page != nullptr ? 1 : 0;
  return n;
}

void SeqBitset::NoteWord(int w, std::uint64_t value) {
  const int p = w / kPageWords;
  const std::uint64_t bit = 1ull << (w % kPageWords);
  if (value != 0) {
    summary_[static_cast<std::size_t>(p)] |= bit;
    top_ |= 1u << p;
    return;
  }
  summary_[static_cast<std::size_t>(p)] &= ~bit;
  if (summary_[static_cast<std::size_t>(p)] == 0) top_ &= ~(1u << p);
}

// Writing the fill's bit where no page is held changes nothing.
void SeqBitset::Set(unsigned short s) {
  if (fillWord_ != 0 && pages_[s >> kPageBits] == nullptr) return;
  const int w = s >> 6;
  std::uint64_t& word = PageFor(s).words[static_cast<std::size_t>(w % kPageWords)];
  word |= 1ull << (s & 63);
  NoteWord(w, word);
}

void SeqBitset::Clear(unsigned short s) {
  if (fillWord_ == 0 && pages_[s >> kPageBits] == nullptr) return;
  const int w = s >> 6;
  std::uint64_t& word = PageFor(s).words[static_cast<std::size_t>(w % kPageWords)];
  word &= ~(1ull << (s & 63));
  NoteWord(w, word);
}

int SeqBitset::FindAtOrBelow(unsigned short s) const {
  const int w = s >> 6;
  const std::uint64_t here = Word(w) & UpTo(s & 63);
  if (here != 0) return (w << 6) + HighestBit(here);
  const int sw = w >> 6;
  std::uint64_t below = (w & 63) == 0 ? 0 : summary_[sw] & UpTo((w & 63) - 1);
  int summary = sw;
  if (below == 0) {
    const std::uint32_t lower = sw == 0 ? 0 : top_ & ((1u << sw) - 1);
    if (lower == 0) return -1;
    summary = HighestBit(lower);
    below = summary_[summary];
  }
  const int word = (summary << 6) + HighestBit(below);
  return (word << 6) + HighestBit(Word(word));
}

int SeqBitset::FindAtOrAbove(unsigned short s) const {
  const int w = s >> 6;
  const std::uint64_t here = Word(w) & From(s & 63);
  if (here != 0) return (w << 6) + LowestBit(here);
  const int sw = w >> 6;
  std::uint64_t above = summary_[sw] & From((w & 63) + 1);
  int summary = sw;
  if (above == 0) {
    const std::uint32_t higher = top_ & ~((2u << sw) - 1);
    if (higher == 0) return -1;
    summary = LowestBit(higher);
    above = summary_[summary];
  }
  const int word = (summary << 6) + LowestBit(above);
  return (word << 6) + LowestBit(Word(word));
}

int SeqBitset::FindBackwardCyclic(unsigned short s) const {
  const int below = FindAtOrBelow(s);
  return below >= 0 ? below : FindAtOrBelow(0xFFFF);
}

int SeqBitset::FindForwardCyclic(unsigned short s) const {
  const int above = FindAtOrAbove(s);
  return above >= 0 ? above : FindAtOrAbove(0);
}

int SeqBitset::CountIn(unsigned short base, int span) const {
  span = std::min(std::max(span, 0), 65536);
  const int tail = std::min(span, 65536 - base);
  return CountRange(base, base + tail) + CountRange(0, span - tail);
}

int SeqBitset::CountRange(int from, int to) const {
  int count = 0;
  while (from < to) {
    const int bit = from & 63;
    const int take = std::min(64 - bit, to - from);
    std::uint64_t word = Word(from >> 6) >> bit;
    if (take < 64) word &= (std::uint64_t{1} << take) - 1;
    count += static_cast<int>(std::bitset<64>(word).count());
    from += take;
  }
  return count;
}

}  // namespace tevrtp
