// AVX2 kernels: the split-nibble lookups of the SSSE3 kernels on 32-byte
// vectors (vpshufb looks up within each 128-bit half, so each table is
// broadcast to both halves).
#include "gf_kernels.h"

#include <immintrin.h>

#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

inline __m256i LowTable(uint8_t c) {
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(gGf.nibble[c])));
}
inline __m256i HighTable(uint8_t c) {
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(gGf.nibble[c] + 16)));
}
inline __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// V vectors of 32 bytes at pos for the N outputs of one group; every
// source is loaded and split once and the N sums stay in registers.
template <int N, int V>
inline void DotStep(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src,
                    int k, std::size_t pos) {
  const __m256i mask = _mm256_set1_epi8(0x0F);
  __m256i acc[N][V];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) acc[j][v] = _mm256_setzero_si256();
  for (int i = 0; i < k; ++i) {
    __m256i lo[V];
    __m256i hi[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const __m256i d = Load(src[i] + pos + 32 * v);
      lo[v] = _mm256_and_si256(d, mask);
      hi[v] = _mm256_and_si256(_mm256_srli_epi64(d, 4), mask);
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      const uint8_t c = rows[j][i];
      const __m256i tl = LowTable(c);
      const __m256i th = HighTable(c);
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v)
        acc[j][v] = _mm256_xor_si256(acc[j][v], _mm256_xor_si256(_mm256_shuffle_epi8(tl, lo[v]),
                                                                 _mm256_shuffle_epi8(th, hi[v])));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) Store(dst[j] + pos + 32 * v, acc[j][v]);
}

// The same for one 16-byte vector, for blocks shorter than 32 bytes.
template <int N>
inline void DotStep16(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src,
                      int k, std::size_t pos) {
  const __m128i mask = _mm_set1_epi8(0x0F);
  __m128i acc[N];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) acc[j] = _mm_setzero_si128();
  for (int i = 0; i < k; ++i) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[i] + pos));
    const __m128i lo = _mm_and_si128(d, mask);
    const __m128i hi = _mm_and_si128(_mm_srli_epi64(d, 4), mask);
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      const uint8_t* t = gGf.nibble[rows[j][i]];
      const __m128i tl = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
      const __m128i th = _mm_load_si128(reinterpret_cast<const __m128i*>(t + 16));
      acc[j] = _mm_xor_si128(acc[j],
                             _mm_xor_si128(_mm_shuffle_epi8(tl, lo), _mm_shuffle_epi8(th, hi)));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[j] + pos), acc[j]);
}

template <int N>
void DotGroup(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src, int k,
              std::size_t len) {
  if (len >= 32) {
    std::size_t pos = 0;
    for (; len - pos >= 64; pos += 64) DotStep<N, 2>(dst, rows, src, k, pos);
    if (len - pos >= 32) {
      DotStep<N, 1>(dst, rows, src, k, pos);
      pos += 32;
    }
    // Recompute the last 32 bytes: the overlap rewrites equal values.
    if (pos != len) DotStep<N, 1>(dst, rows, src, k, len - 32);
    return;
  }
  if (len >= 16) {
    DotStep16<N>(dst, rows, src, k, 0);
    if (len != 16) DotStep16<N>(dst, rows, src, k, len - 16);
    return;
  }
  for (std::size_t b = 0; b < len; ++b) {
    for (int j = 0; j < N; ++j) {
      uint8_t acc = 0;
      for (int i = 0; i < k; ++i) acc ^= gGf.product[rows[j][i]][src[i][b]];
      dst[j][b] = acc;
    }
  }
}

}  // namespace

void MulAddRegionAvx2(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  if (c == 0) return;
  const __m256i tl = LowTable(c);
  const __m256i th = HighTable(c);
  const __m256i mask = _mm256_set1_epi8(0x0F);
  std::size_t b = 0;
  for (; len - b >= 32; b += 32) {
    const __m256i d = Load(src + b);
    const __m256i p =
        _mm256_xor_si256(_mm256_shuffle_epi8(tl, _mm256_and_si256(d, mask)),
                         _mm256_shuffle_epi8(th, _mm256_and_si256(_mm256_srli_epi64(d, 4), mask)));
    Store(dst + b, _mm256_xor_si256(Load(dst + b), p));
  }
  if (len - b >= 16) {
    const __m128i m = _mm_set1_epi8(0x0F);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + b));
    const __m128i p =
        _mm_xor_si128(_mm_shuffle_epi8(_mm256_castsi256_si128(tl), _mm_and_si128(d, m)),
                      _mm_shuffle_epi8(_mm256_castsi256_si128(th),
                                       _mm_and_si128(_mm_srli_epi64(d, 4), m)));
    auto* out = reinterpret_cast<__m128i*>(dst + b);
    _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), p));
    b += 16;
  }
  const uint8_t* row = gGf.product[c];
  for (; b < len; ++b) dst[b] ^= row[src[b]];
}

void DotProductAvx2(uint8_t* const* dst, const uint8_t* const* rows, int outs,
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
