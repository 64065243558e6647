// GFNI kernels on 64-byte AVX-512 vectors: one affine instruction per
// product, with the bit matrix of the coefficient (gGf.affine) broadcast to
// every 64-bit lane. The GFNI multiply instruction is not usable: its field
// polynomial is 0x11B, ours 0x11D. Blocks shorter than one vector go to the
// AVX2 kernels.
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

inline __m512i Matrix(uint8_t c) {
  return _mm512_set1_epi64(static_cast<long long>(gGf.affine[c]));
}
inline __m512i Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void Store(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
inline __m512i Product(__m512i d, __m512i m) { return _mm512_gf2p8affine_epi64_epi8(d, m, 0); }

template <int N, int V>
inline void DotStep(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src,
                    int k, std::size_t pos) {
  __m512i acc[N][V];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) acc[j][v] = _mm512_setzero_si512();
  for (int i = 0; i < k; ++i) {
    __m512i d[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) d[v] = Load(src[i] + pos + 64 * v);
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      const __m512i m = Matrix(rows[j][i]);
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) acc[j][v] = _mm512_xor_si512(acc[j][v], Product(d[v], m));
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

void MulAddRegionGfni(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  if (c == 0) return;
  const __m512i m = Matrix(c);
  std::size_t b = 0;
  for (; len - b >= 64; b += 64)
    Store(dst + b, _mm512_xor_si512(Load(dst + b), Product(Load(src + b), m)));
  if (b < len) MulAddRegionAvx2(dst + b, src + b, c, len - b);
}

void DotProductGfni(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                    const uint8_t* const* src, int k, std::size_t len) {
  if (len < 64) {
    DotProductAvx2(dst, rows, outs, src, k, len);
    return;
  }
  int j = 0;
  for (; outs - j >= 8; j += 8) DotGroup<8>(dst + j, rows + j, src, k, len);
  switch (outs - j) {
    case 7:
      DotGroup<7>(dst + j, rows + j, src, k, len);
      break;
    case 6:
      DotGroup<6>(dst + j, rows + j, src, k, len);
      break;
    case 5:
      DotGroup<5>(dst + j, rows + j, src, k, len);
      break;
    case 4:
      DotGroup<4>(dst + j, rows + j, src, k, len);
      break;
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
