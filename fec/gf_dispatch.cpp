// Picks the kernel variant once per process: among the variants the CPU
// supports, the one that is fastest on a short trial at first use. The
// widest instructions are not always the fastest (CPUs that split 256-bit
// operations run 128-bit code as fast or faster), and a trial settles that
// on the CPU itself.
#include "gf_kernels.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "gf_tables.h"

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
#if defined(TEVRTP_GF_AVX512_KERNELS)
    // Short blocks fall back to the AVX2 kernels.
    case GfKernel::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx2");
    case GfKernel::kGfni:
      return __builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

// The trial: a (k = 8, 4 outputs) dot product over 1 KiB blocks, the shape
// of a typical parity group, on stack buffers.
constexpr int kTrialSources = 8;
constexpr int kTrialOutputs = 4;
constexpr std::size_t kTrialLen = 1024;

struct Trial {
  uint8_t src[kTrialSources][kTrialLen];
  uint8_t out[kTrialOutputs][kTrialLen];
  uint8_t want[kTrialOutputs][kTrialLen];
  uint8_t region[2][kTrialLen];
  uint8_t coef[kTrialOutputs][kTrialSources];
  const uint8_t* src_p[kTrialSources];
  const uint8_t* row_p[kTrialOutputs];
  uint8_t* out_p[kTrialOutputs];
  uint8_t* want_p[kTrialOutputs];

  Trial() {
    uint32_t x = 0x9E3779B9u;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return static_cast<uint8_t>(x >> 24);
    };
    for (auto& row : src)
      for (auto& b : row) b = next();
    for (auto& row : coef)
      for (auto& c : row) c = next();
    for (int i = 0; i < kTrialSources; ++i) src_p[i] = src[i];
    for (int j = 0; j < kTrialOutputs; ++j) {
      row_p[j] = coef[j];
      out_p[j] = out[j];
      want_p[j] = want[j];
    }
    DotProductReference(want_p, row_p, kTrialOutputs, src_p, kTrialSources, kTrialLen);
  }

  void Run(const GfKernelSet& set) {
    set.dot_product(out_p, row_p, kTrialOutputs, src_p, kTrialSources, kTrialLen);
  }

  // A variant that disagrees with the reference is never picked.
  bool Agrees(const GfKernelSet& set) {
    Run(set);
    if (std::memcmp(out, want, sizeof out) != 0) return false;
    std::memcpy(region[0], src[1], kTrialLen);
    std::memcpy(region[1], src[1], kTrialLen);
    set.mul_add_region(region[0], src[0], coef[0][0], kTrialLen);
    MulAddRegionReference(region[1], src[0], coef[0][0], kTrialLen);
    return std::memcmp(region[0], region[1], kTrialLen) == 0;
  }

  // One round of the trial, in nanoseconds.
  long long Time(const GfKernelSet& set) {
    const auto start = std::chrono::steady_clock::now();
    for (int rep = 0; rep < 8; ++rep) Run(set);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
  }
};

const GfKernelSet* PickDefault() {
#if defined(TEVRTP_GF_X86_KERNELS)
  __builtin_cpu_init();
  EnsureFieldTables();
  const GfKernelSet* all[] = {
#if defined(TEVRTP_GF_AVX512_KERNELS)
      &kGfniSet, &kAvx512Set,
#endif
      &kAvx2Set, &kSsse3Set};
  constexpr int kMaxCandidates = sizeof(all) / sizeof(all[0]);
  const GfKernelSet* candidates[kMaxCandidates];
  long long best_ns[kMaxCandidates];
  int count = 0;
  Trial trial;
  for (const GfKernelSet* set : all) {
    if (!CpuHas(set->id) || !trial.Agrees(*set)) continue;
    candidates[count] = set;
    best_ns[count] = -1;
    ++count;
  }
  if (count == 0) return &kReferenceSet;
  // Rounds alternate between the candidates, so that a burst of load on a
  // shared machine hits them alike; each keeps its best round.
  for (int round = 0; count > 1 && round < 7; ++round) {
    for (int c = 0; c < count; ++c) {
      const long long ns = trial.Time(*candidates[c]);
      if (best_ns[c] < 0 || ns < best_ns[c]) best_ns[c] = ns;
    }
  }
  int best = 0;
  for (int c = 1; c < count; ++c)
    if (best_ns[c] < best_ns[best]) best = c;
  return candidates[best];
#else
  return &kReferenceSet;
#endif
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

bool ForceGfKernel(GfKernel kernel) {
  const GfKernelSet* set = GfKernelVariant(kernel);
  if (set == nullptr) return false;
  Active().store(set, std::memory_order_release);
  return true;
}

}  // namespace fec
}  // namespace tevrtp
