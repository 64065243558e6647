#include "byte_order.h"

namespace {
// Every supported target (x86, x86-64, ARM in little-endian mode) is little-endian.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool HostIsLittleEndian = false;
#else
constexpr bool HostIsLittleEndian = true;
#endif
}  // namespace

void tev_swap(void* p, int n) {
  if (!HostIsLittleEndian || p == nullptr) return;
  unsigned char* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < n / 2; ++i) {
    unsigned char t = b[i];
    b[i] = b[n - 1 - i];
    b[n - 1 - i] = t;
  }
}
