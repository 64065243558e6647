// AVX-512BW kernels: the split-nibble lookups on 64-byte vectors (each
// 16-entry table broadcast to the four 128-bit lanes). Shorter spans go to
// the AVX2 kernels, which every AVX-512BW CPU has.
#include "gf_kernels.h"

#include "gf_avx512_vectors.h"
#include "gf_kernel_driver.h"
#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

struct Avx512Traits : Avx512Vectors {
  struct Operand {
    __m512i lo, hi;
  };
  struct Coefficient {
    __m512i lo, hi;
  };
  static constexpr int kGroup = 4;

  static Operand Prepare(Vec d) {
    const __m512i mask = _mm512_set1_epi8(0x0F);
    return {_mm512_and_si512(d, mask), _mm512_and_si512(_mm512_srli_epi64(d, 4), mask)};
  }
  static Coefficient Coef(uint8_t c) {
    const auto* t = reinterpret_cast<const __m128i*>(gGf.nibble[c]);
    return {_mm512_broadcast_i32x4(_mm_load_si128(t)),
            _mm512_broadcast_i32x4(_mm_load_si128(t + 1))};
  }
  static Vec Mul(const Coefficient& c, const Operand& d) {
    return _mm512_xor_si512(_mm512_shuffle_epi8(c.lo, d.lo), _mm512_shuffle_epi8(c.hi, d.hi));
  }
};

using Driver = GfKernelDriver<Avx512Traits>;

}  // namespace

void MulAddRegionAvx512(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  Driver::MulAdd(dst, src, c, len);
}

void DotProductAvx512(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                      const uint8_t* const* src, int k, std::size_t len) {
  Driver::DotProduct(dst, rows, outs, src, k, len);
}

}  // namespace fec
}  // namespace tevrtp
