// GF(2^8) region kernels and the choice among their variants. Internal.
//
// Every variant of a kernel has the same signature and gives the same bytes
// as the reference; the fastest one the CPU supports is chosen once, at the
// first call.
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

// The variant in use; the first call picks it by a short timed trial of
// every supported variant (see gf_dispatch.cpp).
const GfKernelSet& ActiveGfKernels();
// Whether this build and this CPU can run a variant.
bool GfKernelSupported(GfKernel kernel);
// Test and benchmark hook: use the given variant from now on. False, with
// nothing changed, when it is not supported. Not meant to race with coding.
bool ForceGfKernel(GfKernel kernel);
// The variants themselves, whatever is active; null when not supported.
const GfKernelSet* GfKernelVariant(GfKernel kernel);

inline void MulAddRegion(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
  ActiveGfKernels().mul_add_region(dst, src, c, len);
}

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
