// The kernel variants every kernel-dependent suite runs over; variants this
// machine cannot run are skipped by the suites themselves.
#ifndef TEVRTP_TESTS_FEC_KERNEL_PARAMS_H
#define TEVRTP_TESTS_FEC_KERNEL_PARAMS_H

#include <gtest/gtest.h>

#include <string>

#include "gf_kernels.h"

namespace tevrtp_test {

inline auto AllGfKernels() {
  using tevrtp::fec::GfKernel;
  return ::testing::Values(GfKernel::kReference, GfKernel::kSsse3, GfKernel::kAvx2,
                           GfKernel::kAvx512, GfKernel::kGfni);
}

inline std::string GfKernelName(const ::testing::TestParamInfo<tevrtp::fec::GfKernel>& info) {
  using tevrtp::fec::GfKernel;
  switch (info.param) {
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

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_FEC_KERNEL_PARAMS_H
