// Exactly sized copies of the datagrams a fuzzer hands to the library, one
// buffer per size, kept for the whole run. A fresh allocation per call
// cost the engine more than most calls did; a buffer reused per size keeps
// what the fresh copy caught: the byte after its end is the allocator's
// red zone, so a read past the datagram's end is caught, and between calls
// the buffer is poisoned, so a pointer the library kept into it is caught
// at its next use as the freed copy's would have been.
#ifndef TEVRTP_FUZZ_EXACT_COPIES_H
#define TEVRTP_FUZZ_EXACT_COPIES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sanitizer_regions.h"

namespace tevrtp_fuzz {

class ExactCopies {
 public:
  // A readable copy of [data, data + n), valid until Return; null for n 0.
  uint8_t* Lend(const uint8_t* data, size_t n) {
    if (n == 0) return nullptr;
    if (n >= buffers_.size()) buffers_.resize(n + 1);
    std::unique_ptr<uint8_t[]>& buffer = buffers_[n];
    if (!buffer) {
      buffer.reset(new uint8_t[n]);
    } else {
      UnpoisonRegion(buffer.get(), n);
    }
    std::memcpy(buffer.get(), data, n);
    return buffer.get();
  }
  void Return(uint8_t* copy, size_t n) {
    if (copy != nullptr) PoisonRegion(copy, n);
  }

 private:
  // Index: the size. Datagrams of the fuzzers are at most a few kB, so
  // the buffers stay within a few MB whatever the inputs.
  std::vector<std::unique_ptr<uint8_t[]>> buffers_;
};

}  // namespace tevrtp_fuzz

#endif  // TEVRTP_FUZZ_EXACT_COPIES_H
