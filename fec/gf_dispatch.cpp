// Picks the kernel variant once per process from the CPU's features, widest
// first, and lets tests and benchmarks force another one.
#include "gf_kernels.h"

#include <atomic>

namespace tevrtp {
namespace fec {
namespace {

constexpr GfKernelSet kReferenceSet{GfKernel::kReference, "reference", MulAddRegionReference,
                                    DotProductReference};
#if defined(TEVRTP_GF_X86_KERNELS)
constexpr GfKernelSet kSsse3Set{GfKernel::kSsse3, "ssse3", MulAddRegionSsse3, DotProductSsse3};
constexpr GfKernelSet kAvx2Set{GfKernel::kAvx2, "avx2", MulAddRegionAvx2, DotProductAvx2};
#endif
#if defined(TEVRTP_GF_AVX512_KERNELS)
constexpr GfKernelSet kAvx512Set{GfKernel::kAvx512, "avx512bw", MulAddRegionAvx512,
                                 DotProductAvx512};
constexpr GfKernelSet kGfniSet{GfKernel::kGfni, "gfni-avx512", MulAddRegionGfni, DotProductGfni};
#endif

// Most preferred first. Wider vectors do more per instruction; GFNI needs
// one instruction per product where the nibble lookups need two.
constexpr GfKernel kPreference[] = {GfKernel::kGfni, GfKernel::kAvx512, GfKernel::kAvx2,
                                    GfKernel::kSsse3, GfKernel::kReference};

// Answers for the build as well as the CPU: a kernel whose case is compiled out falls to the
// default and counts as absent.
bool CpuHas(GfKernel kernel) {
  switch (kernel) {
    case GfKernel::kReference:
      return true;
#if defined(TEVRTP_GF_X86_KERNELS)
    case GfKernel::kSsse3:
      __builtin_cpu_init();
      return __builtin_cpu_supports("ssse3");
    case GfKernel::kAvx2:
      __builtin_cpu_init();
      // SSSE3 is required too because the AVX2 kernels pass spans under 32 bytes to it: a 100-byte
      // MulAdd does 96 bytes in three vectors and leaves 4.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3");
#endif
#if defined(TEVRTP_GF_AVX512_KERNELS)
    // Short spans fall back to the AVX2 kernels.
    case GfKernel::kAvx512:
      // The nested call checks the narrower kernels and also runs __builtin_cpu_init, so it must
      // come first. With AVX2 but no AVX-512F, this case and kGfni both fail and the preference
      // falls to kAvx2.
      return CpuHas(GfKernel::kAvx2) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw");
    case GfKernel::kGfni:
      return CpuHas(GfKernel::kAvx512) && __builtin_cpu_supports("gfni");
#endif
    default:
      return false;
  }
}

// The static is initialised on first use, so detection runs once even when threads race here. It
// never holds null, since PreferredGfKernel returns only kernels that CpuHas accepts.
std::atomic<const GfKernelSet*>& Active() {
  static std::atomic<const GfKernelSet*> active{GfKernelVariant(PreferredGfKernel())};
  return active;
}

}  // namespace

GfKernel PreferredGfKernel() {
  for (GfKernel kernel : kPreference)
    if (CpuHas(kernel)) return kernel;
  return GfKernel::kReference;
}

// Returns null for a kernel this build or CPU lacks, so past the check the default case is reached
// only by kReference. The sets are constants with static lifetime, and callers never free them.
const GfKernelSet* GfKernelVariant(GfKernel kernel) {
  if (!CpuHas(kernel)) return nullptr;
  switch (kernel) {
#if defined(TEVRTP_GF_X86_KERNELS)
    case GfKernel::kSsse3:
      return &kSsse3Set;
    case GfKernel::kAvx2:
      return &kAvx2Set;
#endif
#if defined(TEVRTP_GF_AVX512_KERNELS)
    case GfKernel::kAvx512:
      return &kAvx512Set;
    case GfKernel::kGfni:
      return &kGfniSet;
#endif
    default:
      return &kReferenceSet;
  }
}

const GfKernelSet& ActiveGfKernels() { return *Active().load(std::memory_order_acquire); }

bool GfKernelSupported(GfKernel kernel) { return GfKernelVariant(kernel) != nullptr; }

// A refused kernel leaves the active set unchanged. The switch affects later ActiveGfKernels
// calls; a reference obtained earlier still names the old set.
bool ForceGfKernel(GfKernel kernel) {
  const GfKernelSet* set = GfKernelVariant(kernel);
  if (set == nullptr) return false;
  Active().store(set, std::memory_order_release);
  return true;
}

}  // namespace fec
}  // namespace tevrtp
