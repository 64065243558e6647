// Picks the kernel variant once per process from the CPU's features.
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

bool CpuHas(GfKernel kernel) {
  switch (kernel) {
    case GfKernel::kReference:
      return true;
#if defined(TEVRTP_GF_X86_KERNELS)
    case GfKernel::kSsse3:
      return __builtin_cpu_supports("ssse3");
    case GfKernel::kAvx2:
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

const GfKernelSet* PickDefault() {
#if defined(TEVRTP_GF_X86_KERNELS) && !defined(TEVRTP_FORCE_REFERENCE_KERNELS)
  __builtin_cpu_init();
  if (CpuHas(GfKernel::kAvx2)) return &kAvx2Set;
  if (CpuHas(GfKernel::kSsse3)) return &kSsse3Set;
#endif
  return &kReferenceSet;
}

std::atomic<const GfKernelSet*>& Active() {
  static std::atomic<const GfKernelSet*> active{PickDefault()};
  return active;
}

}  // namespace

const GfKernelSet* GfKernelVariant(GfKernel kernel) {
  if (!CpuHas(kernel)) return nullptr;
  switch (kernel) {
#if defined(TEVRTP_GF_X86_KERNELS)
    case GfKernel::kSsse3:
      return &kSsse3Set;
    case GfKernel::kAvx2:
      return &kAvx2Set;
#endif
    default:
      return &kReferenceSet;
  }
}

const GfKernelSet& ActiveGfKernels() { return *Active().load(std::memory_order_acquire); }

bool GfKernelSupported(GfKernel kernel) { return GfKernelVariant(kernel) != nullptr; }

bool ForceGfKernel(GfKernel kernel) {
  const GfKernelSet* set = GfKernelVariant(kernel);
  if (set == nullptr) return false;
  Active().store(set, std::memory_order_release);
  return true;
}

}  // namespace fec
}  // namespace tevrtp
