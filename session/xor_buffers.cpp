// The XOR of two byte runs, shared by XOR FEC generation (send/) and XOR FEC
// recovery (receive/): the parity is built and undone by the same sum.
#include "session_base.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

void CMMRTPSessionBase::xorBuffers(unsigned char* dst, const unsigned char* a, const unsigned char* b, int n) {
  if (n <= 0) return;
  const std::size_t total = static_cast<std::size_t>(n);
  std::size_t i = 0;
  // Eight bytes at a time through memcpy: no alignment or aliasing
  // assumptions, and compilers turn it into wide loads and stores.
  for (; i + 8 <= total; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < total; ++i) dst[i] = static_cast<unsigned char>(a[i] ^ b[i]);
}
