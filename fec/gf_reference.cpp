// The portable kernels: one product-table lookup per byte. They define the
// bytes every vector variant must reproduce.
#include "gf_kernels.h"

#include <cstring>

#include "gf_tables.h"

namespace tevrtp {
namespace fec {

void MulAddRegionReference(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  if (c == 0) return;
  const uint8_t* row = gGf.product[c];
  std::size_t b = 0;
  for (; len - b >= 16; b += 16) {
    for (int i = 0; i < 16; ++i) dst[b + i] ^= row[src[b + i]];
  }
  for (; b < len; ++b) dst[b] ^= row[src[b]];
}

void DotProductReference(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                         const uint8_t* const* src, int k, std::size_t len) {
  for (int j = 0; j < outs; ++j) {
    if (len > 0) std::memset(dst[j], 0, len);
    for (int i = 0; i < k; ++i) MulAddRegionReference(dst[j], src[i], rows[j][i], len);
  }
}

}  // namespace fec
}  // namespace tevrtp
