// SSSE3 kernels: a product c * b is two 16-entry table lookups, one per
// nibble of b (pshufb), from the split-nibble tables of c.
#include "gf_kernels.h"

#include <immintrin.h>

#include "gf_kernel_driver.h"
#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

// The vector type and byte operations for 16-byte registers. Mul reads gGf through Coef, so the
// tables must be built before any kernel runs.
struct Ssse3Traits {
  using Vec = __m128i;
  // The two nibbles of each data byte. They do not depend on the coefficient, so one Operand can
  // be multiplied by several.
  struct Operand {
    __m128i lo, hi;
  };
  struct Coefficient {
    __m128i lo, hi;
  };
  static constexpr std::size_t kWidth = 16;
  static constexpr int kGroup = 4;
  static constexpr MulAddRegionFn kNarrowMulAdd = MulAddRegionReference;
  static constexpr DotProductFn kNarrowDotProduct = DotProductReference;

  static Vec Zero() { return _mm_setzero_si128(); }
  // Unaligned access, so dst and src may start at any address.
  static Vec Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static Vec Xor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
  // There is no per-byte shift, so the 64-bit shift drags in bits of the neighbouring byte; the
  // mask clears them. It also keeps every index at 0 ... 15, since pshufb yields 0 for an index
  // with its top bit set. 0xB7 gives lo 7, hi 11.
  static Operand Prepare(Vec d) {
    const __m128i mask = _mm_set1_epi8(0x0F);
    return {_mm_and_si128(d, mask), _mm_and_si128(_mm_srli_epi64(d, 4), mask)};
  }
  // The aligned loads rely on nibble being 64-byte aligned with 32-byte rows.
  static Coefficient Coef(uint8_t c) {
    const auto* t = reinterpret_cast<const __m128i*>(gGf.nibble[c]);
    return {_mm_load_si128(t), _mm_load_si128(t + 1)};
  }
  // Multiplication distributes over XOR: for c = 2, b = 0x93 the lookups give 0x06 and 0x3D,
  // together 0x3B.
  static Vec Mul(const Coefficient& c, const Operand& d) {
    return _mm_xor_si128(_mm_shuffle_epi8(c.lo, d.lo), _mm_shuffle_epi8(c.hi, d.hi));
  }
};

using Driver = GfKernelDriver<Ssse3Traits>;

}  // namespace

void MulAddRegionSsse3(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  Driver::MulAdd(dst, src, c, len);
}

void DotProductSsse3(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                     const uint8_t* const* src, int k, std::size_t len) {
  Driver::DotProduct(dst, rows, outs, src, k, len);
}

}  // namespace fec
}  // namespace tevrtp
