// GFNI kernels on 64-byte AVX-512 vectors: one affine instruction per
// product, with the bit matrix of the coefficient (gGf.affine) broadcast to
// every 64-bit lane. The GFNI multiply instruction is not usable: its field
// polynomial is 0x11B, ours 0x11D. Shorter spans go to the AVX2 kernels.
#include "gf_kernels.h"

#include "gf_avx512_vectors.h"
#include "gf_kernel_driver.h"
#include "gf_tables.h"

namespace tevrtp {
namespace fec {
namespace {

struct GfniTraits : Avx512Vectors {
  using Operand = __m512i;
  using Coefficient = __m512i;
  // One register per product instead of two lookups: room for twice the sums.
  static constexpr int kGroup = 8;

  static Operand Prepare(Vec d) { return d; }
  static Coefficient Coef(uint8_t c) {
    return _mm512_set1_epi64(static_cast<long long>(gGf.affine[c]));
  }
  static Vec Mul(Coefficient m, Operand d) { return _mm512_gf2p8affine_epi64_epi8(d, m, 0); }
};

using Driver = GfKernelDriver<GfniTraits>;

}  // namespace

void MulAddRegionGfni(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  Driver::MulAdd(dst, src, c, len);
}

void DotProductGfni(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                    const uint8_t* const* src, int k, std::size_t len) {
  Driver::DotProduct(dst, rows, outs, src, k, len);
}

}  // namespace fec
}  // namespace tevrtp
