// AVX2 kernels: the split-nibble lookups of the SSSE3 kernels on 32-byte
// vectors (vpshufb looks up within each 128-bit half, so each table is
// broadcast to both halves). Shorter spans go to the SSSE3 kernels, which
// every AVX2 CPU has.
#include "gf_kernels.h"

#include <immintrin.h>

#include "gf_kernel_driver.h"
#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

struct Avx2Traits {
  using Vec = __m256i;
  struct Operand {
    __m256i lo, hi;
  };
  struct Coefficient {
    __m256i lo, hi;
  };
  static constexpr std::size_t kWidth = 32;
  static constexpr int kGroup = 4;
  static constexpr MulAddRegionFn kNarrowMulAdd = MulAddRegionSsse3;
  static constexpr DotProductFn kNarrowDotProduct = DotProductSsse3;

  static Vec Zero() { return _mm256_setzero_si256(); }
  static Vec Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
  static Operand Prepare(Vec d) {
    const __m256i mask = _mm256_set1_epi8(0x0F);
    return {_mm256_and_si256(d, mask), _mm256_and_si256(_mm256_srli_epi64(d, 4), mask)};
  }
  static Coefficient Coef(uint8_t c) {
    const auto* t = reinterpret_cast<const __m128i*>(gGf.nibble[c]);
    return {_mm256_broadcastsi128_si256(_mm_load_si128(t)),
            _mm256_broadcastsi128_si256(_mm_load_si128(t + 1))};
  }
  static Vec Mul(const Coefficient& c, const Operand& d) {
    return _mm256_xor_si256(_mm256_shuffle_epi8(c.lo, d.lo), _mm256_shuffle_epi8(c.hi, d.hi));
  }
};

using Driver = GfKernelDriver<Avx2Traits>;

}  // namespace

void MulAddRegionAvx2(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  Driver::MulAdd(dst, src, c, len);
}

void DotProductAvx2(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                    const uint8_t* const* src, int k, std::size_t len) {
  Driver::DotProduct(dst, rows, outs, src, k, len);
}

}  // namespace fec
}  // namespace tevrtp
