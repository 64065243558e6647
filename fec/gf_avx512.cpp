// AVX-512BW kernels: the split-nibble lookups on 64-byte vectors (each
// 16-entry table broadcast to the four 128-bit lanes). Blocks shorter than
// one vector go to the AVX2 kernels, which every AVX-512BW CPU has.
#include "gf_kernels.h"

// GCC 12 warns inside its own AVX-512 headers (the undefined-vector
// helpers some intrinsics start from); the warning is about the header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

inline __m512i LowTable(uint8_t c) {
  return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(gGf.nibble[c])));
}
inline __m512i HighTable(uint8_t c) {
  return _mm512_broadcast_i32x4(
      _mm_load_si128(reinterpret_cast<const __m128i*>(gGf.nibble[c] + 16)));
}
inline __m512i Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void Store(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

inline __m512i Product(__m512i tl, __m512i th, __m512i lo, __m512i hi) {
  return _mm512_xor_si512(_mm512_shuffle_epi8(tl, lo), _mm512_shuffle_epi8(th, hi));
}

template <int N, int V>
inline void DotStep(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src,
                    int k, std::size_t pos) {
  const __m512i mask = _mm512_set1_epi8(0x0F);
  __m512i acc[N][V];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) acc[j][v] = _mm512_setzero_si512();
  for (int i = 0; i < k; ++i) {
    __m512i lo[V];
    __m512i hi[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const __m512i d = Load(src[i] + pos + 64 * v);
      lo[v] = _mm512_and_si512(d, mask);
      hi[v] = _mm512_and_si512(_mm512_srli_epi64(d, 4), mask);
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      const uint8_t c = rows[j][i];
      const __m512i tl = LowTable(c);
      const __m512i th = HighTable(c);
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v)
        acc[j][v] = _mm512_xor_si512(acc[j][v], Product(tl, th, lo[v], hi[v]));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) Store(dst[j] + pos + 64 * v, acc[j][v]);
}

// len >= 64; a ragged end recomputes the last 64 bytes, rewriting equal
// values.
template <int N>
void DotGroup(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src, int k,
              std::size_t len) {
  std::size_t pos = 0;
  for (; len - pos >= 128; pos += 128) DotStep<N, 2>(dst, rows, src, k, pos);
  if (len - pos >= 64) {
    DotStep<N, 1>(dst, rows, src, k, pos);
    pos += 64;
  }
  if (pos != len) DotStep<N, 1>(dst, rows, src, k, len - 64);
}

}  // namespace

void MulAddRegionAvx512(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  if (c == 0) return;
  const __m512i tl = LowTable(c);
  const __m512i th = HighTable(c);
  const __m512i mask = _mm512_set1_epi8(0x0F);
  std::size_t b = 0;
  for (; len - b >= 64; b += 64) {
    const __m512i d = Load(src + b);
    const __m512i p = Product(tl, th, _mm512_and_si512(d, mask),
                              _mm512_and_si512(_mm512_srli_epi64(d, 4), mask));
    Store(dst + b, _mm512_xor_si512(Load(dst + b), p));
  }
  if (b < len) MulAddRegionAvx2(dst + b, src + b, c, len - b);
}

void DotProductAvx512(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                      const uint8_t* const* src, int k, std::size_t len) {
  if (len < 64) {
    DotProductAvx2(dst, rows, outs, src, k, len);
    return;
  }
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
