// The kernel variants every kernel-dependent suite runs over, and the
// fixture that forces each in turn; variants this machine cannot run are
// skipped.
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

// Runs each case with the kernel variant of its parameter forced, and
// gives the process back the variant it had, so that a suite's choice
// never leaks into the next one.
class ForcedGfKernelTest : public ::testing::TestWithParam<tevrtp::fec::GfKernel> {
 protected:
  void SetUp() override {
    saved_ = tevrtp::fec::ActiveGfKernels().id;
    if (!tevrtp::fec::ForceGfKernel(GetParam())) GTEST_SKIP() << "kernel not supported here";
  }
  void TearDown() override { tevrtp::fec::ForceGfKernel(saved_); }

 private:
  tevrtp::fec::GfKernel saved_ = tevrtp::fec::GfKernel::kReference;
};

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_FEC_KERNEL_PARAMS_H
