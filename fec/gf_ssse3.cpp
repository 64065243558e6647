// SSSE3 kernels: a product c * b is two 16-entry table lookups, one per
// nibble of b (pshufb), from the split-nibble tables of c.
#include "gf_kernels.h"

#include <immintrin.h>

#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

inline __m128i LowTable(uint8_t c) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(gGf.nibble[c]));
}
inline __m128i HighTable(uint8_t c) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(gGf.nibble[c] + 16));
}
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// V vectors of 16 bytes at pos, for the N outputs of one group: every
// source is loaded and split once, and the N sums stay in registers.
template <int N, int V>
inline void DotStep(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src,
                    int k, std::size_t pos) {
  const __m128i mask = _mm_set1_epi8(0x0F);
  __m128i acc[N][V];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) acc[j][v] = _mm_setzero_si128();
  for (int i = 0; i < k; ++i) {
    __m128i lo[V];
    __m128i hi[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const __m128i d = Load(src[i] + pos + 16 * v);
      lo[v] = _mm_and_si128(d, mask);
      hi[v] = _mm_and_si128(_mm_srli_epi64(d, 4), mask);
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      const uint8_t c = rows[j][i];
      const __m128i tl = LowTable(c);
      const __m128i th = HighTable(c);
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v)
        acc[j][v] = _mm_xor_si128(
            acc[j][v], _mm_xor_si128(_mm_shuffle_epi8(tl, lo[v]), _mm_shuffle_epi8(th, hi[v])));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) Store(dst[j] + pos + 16 * v, acc[j][v]);
}

template <int N>
void DotGroup(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src, int k,
              std::size_t len) {
  std::size_t pos = 0;
  for (; len - pos >= 32; pos += 32) DotStep<N, 2>(dst, rows, src, k, pos);
  if (len - pos >= 16) {
    DotStep<N, 1>(dst, rows, src, k, pos);
    pos += 16;
  }
  if (pos == len) return;
  if (len >= 16) {
    // Recompute the last 16 bytes: the overlap rewrites equal values.
    DotStep<N, 1>(dst, rows, src, k, len - 16);
    return;
  }
  for (std::size_t b = pos; b < len; ++b) {
    for (int j = 0; j < N; ++j) {
      uint8_t acc = 0;
      for (int i = 0; i < k; ++i) acc ^= gGf.product[rows[j][i]][src[i][b]];
      dst[j][b] = acc;
    }
  }
}

}  // namespace

void MulAddRegionSsse3(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  if (c == 0) return;
  const __m128i tl = LowTable(c);
  const __m128i th = HighTable(c);
  const __m128i mask = _mm_set1_epi8(0x0F);
  std::size_t b = 0;
  for (; len - b >= 16; b += 16) {
    const __m128i d = Load(src + b);
    const __m128i p = _mm_xor_si128(_mm_shuffle_epi8(tl, _mm_and_si128(d, mask)),
                                    _mm_shuffle_epi8(th, _mm_and_si128(_mm_srli_epi64(d, 4), mask)));
    Store(dst + b, _mm_xor_si128(Load(dst + b), p));
  }
  const uint8_t* row = gGf.product[c];
  for (; b < len; ++b) dst[b] ^= row[src[b]];
}

void DotProductSsse3(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                     const uint8_t* const* src, int k, std::size_t len) {
  int j = 0;
  for (; outs - j >= 4; j += 4) DotGroup<4>(dst + j, rows + j, src, k, len);
  switch (outs - j) {
    case 3:
      DotGroup<3>(dst + j, rows + j, src, k, len);
      break;
    case 2:
      DotGroup<2>(dst + j, rows + j, src, k, len);
      break;
    case 1:
      DotGroup<1>(dst + j, rows + j, src, k, len);
      break;
    default:
      break;
  }
}

}  // namespace fec
}  // namespace tevrtp
