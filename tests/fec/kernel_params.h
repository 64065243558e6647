// The kernel variants every kernel-dependent suite runs over; variants this
// machine cannot run are skipped by the suites themselves.
#ifndef TEVRTP_TESTS_FEC_KERNEL_PARAMS_H
#define TEVRTP_TESTS_FEC_KERNEL_PARAMS_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gf_kernels.h"

namespace tevrtp {
namespace fec {

inline const char* KernelLabel(GfKernel kernel) {
  switch (kernel) {
    case GfKernel::kSsse3:
      return "Ssse3";
    case GfKernel::kAvx2:
      return "Avx2";
    case GfKernel::kAvx512:
      return "Avx512";
    case GfKernel::kGfni:
      return "Gfni";
    default:
      return "Reference";
  }
}

// Readable parameter values in test listings.
inline void PrintTo(GfKernel kernel, std::ostream* os) { *os << KernelLabel(kernel); }

}  // namespace fec
}  // namespace tevrtp

namespace tevrtp_test {

inline auto AllGfKernels() {
  using tevrtp::fec::GfKernel;
  return ::testing::Values(GfKernel::kReference, GfKernel::kSsse3, GfKernel::kAvx2,
                           GfKernel::kAvx512, GfKernel::kGfni);
}

inline std::string GfKernelName(const ::testing::TestParamInfo<tevrtp::fec::GfKernel>& info) {
  return tevrtp::fec::KernelLabel(info.param);
}

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_FEC_KERNEL_PARAMS_H
