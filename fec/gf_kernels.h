// GF(2^8) region kernels and the choice among their variants. Internal.
//
// Every variant of a kernel has the same signature and gives the same bytes
// as the reference. The variants share one loop structure
// (gf_kernel_driver.h); each instruction set file holds only its traits.
#ifndef TEVRTP_FEC_GF_KERNELS_H
#define TEVRTP_FEC_GF_KERNELS_H

#include <cstddef>
#include <cstdint>

namespace tevrtp {
namespace fec {

// dst[b] ^= c * src[b] for b < len; nothing happens for c = 0.
using MulAddRegionFn = void (*)(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len);

// dst[j][b] = XOR over i < k of rows[j][i] * src[i][b], for j < outs and
// b < len: the whole output is written, never read. No dst may overlap a
// source (the vector variants rewrite a few tail bytes twice).
using DotProductFn = void (*)(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                              const uint8_t* const* src, int k, std::size_t len);

enum class GfKernel { kReference, kSsse3, kAvx2, kAvx512, kGfni };

struct GfKernelSet {
  GfKernel id;
  const char* name;
  MulAddRegionFn mul_add_region;
  DotProductFn dot_product;
};

// The variant in use; unless forced, the preferred one below.
const GfKernelSet& ActiveGfKernels();
// The first variant this build and this CPU support, in the order GFNI,
// AVX-512BW, AVX2, SSSE3, reference: the same on every run of one machine.
GfKernel PreferredGfKernel();
// Whether this build and this CPU can run a variant.
bool GfKernelSupported(GfKernel kernel);
// Test and benchmark hook: use the given variant from now on. False, with
// nothing changed, when it is not supported. Not meant to race with coding.
bool ForceGfKernel(GfKernel kernel);
// The variants themselves, whatever is active; null when not supported.
const GfKernelSet* GfKernelVariant(GfKernel kernel);

void MulAddRegionReference(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len);
void DotProductReference(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                         const uint8_t* const* src, int k, std::size_t len);

#if defined(TEVRTP_GF_X86_KERNELS)
void MulAddRegionSsse3(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len);
void DotProductSsse3(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                     const uint8_t* const* src, int k, std::size_t len);
void MulAddRegionAvx2(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len);
void DotProductAvx2(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                    const uint8_t* const* src, int k, std::size_t len);
#endif
#if defined(TEVRTP_GF_AVX512_KERNELS)
void MulAddRegionAvx512(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len);
void DotProductAvx512(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                      const uint8_t* const* src, int k, std::size_t len);
void MulAddRegionGfni(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len);
void DotProductGfni(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                    const uint8_t* const* src, int k, std::size_t len);
#endif

}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_GF_KERNELS_H
