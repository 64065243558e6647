// The 64-byte vector operations both AVX-512 kernel files share. Internal:
// include only from a file compiled with AVX-512 flags.
#ifndef TEVRTP_FEC_GF_AVX512_VECTORS_H
#define TEVRTP_FEC_GF_AVX512_VECTORS_H

// GCC 12 warns inside its own AVX-512 headers (the undefined-vector helpers
// some intrinsics start from); the warning is about the header, not us.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>

#include "gf_kernels.h"

namespace tevrtp {
namespace fec {
// Unnamed, so that each kernel file keeps its own copy, compiled with its
// own target flags.
namespace {

struct Avx512Vectors {
  using Vec = __m512i;
  static constexpr std::size_t kWidth = 64;
  // Shorter spans go to the AVX2 kernels, which every AVX-512BW CPU has.
  static constexpr MulAddRegionFn kNarrowMulAdd = MulAddRegionAvx2;
  static constexpr DotProductFn kNarrowDotProduct = DotProductAvx2;

  static Vec Zero() { return _mm512_setzero_si512(); }
  static Vec Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }
  static Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
};

}  // namespace
}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_GF_AVX512_VECTORS_H
