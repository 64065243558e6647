// A cursor over the fuzzer's input. Every read past the end yields zero
// bytes instead of failing, so a short input still drives a whole script
// and the engine can grow it a byte at a time.
#ifndef TEVRTP_FUZZ_FUZZ_INPUT_H
#define TEVRTP_FUZZ_FUZZ_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sanitizer_regions.h"

// A broken invariant is a finding: say which one, then crash so the engine
// saves the input.
#define FUZZ_REQUIRE(cond)                                                        \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

namespace tevrtp_fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  size_t remaining() const { return size_ - pos_; }

  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t u16() {
    uint16_t hi = u8();
    return static_cast<uint16_t>((hi << 8) | u8());
  }
  uint32_t u32() {
    uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  // A value in [lo, hi], both inclusive; hi - lo must be below 65536.
  int range(int lo, int hi) {
    unsigned span = static_cast<unsigned>(hi - lo) + 1;
    unsigned raw = span > 256 ? u16() : u8();
    return lo + static_cast<int>(raw % span);
  }
  // Up to n of the remaining bytes, in a vector of exactly that many bytes.
  std::vector<uint8_t> bytes(size_t n) {
    size_t take = std::min(n, remaining());
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + take);
    pos_ += take;
    return out;
  }
  std::vector<uint8_t> rest() { return bytes(remaining()); }
  // Up to n of the remaining bytes, appended to *out.
  void append(size_t n, std::vector<uint8_t>* out) {
    size_t take = std::min(n, remaining());
    out->insert(out->end(), data_ + pos_, data_ + pos_ + take);
    pos_ += take;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Where TouchBytes leaves its result, so the reads cannot be optimised away.
inline volatile uint8_t g_touched;

// Reads every byte of [p, p + n) so that AddressSanitizer sees a read of
// memory the library claims is valid.
inline void ReadEveryByte(const void* p, size_t n) {
  const volatile uint8_t* b = static_cast<const volatile uint8_t*>(p);
  uint8_t acc = 0;
  for (size_t i = 0; i < n; ++i) acc = static_cast<uint8_t>(acc ^ b[i]);
  g_touched = acc;
}

// Fails when a byte of [p, p + n) may not be read. Under AddressSanitizer
// the shadow memory answers for the whole region at once, a few
// instructions per 64 bytes instead of a check and a coverage callback per
// byte; a region it finds unreadable is then read byte by byte, so the
// report is the one a read of that byte makes.
inline void TouchBytes(const void* p, size_t n) {
  if (kWithAsan && RegionReadable(p, n)) return;
  ReadEveryByte(p, n);
}

}  // namespace tevrtp_fuzz

#endif  // TEVRTP_FUZZ_FUZZ_INPUT_H
