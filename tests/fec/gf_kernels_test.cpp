// Every vector kernel against the product-table reference: all 256
// coefficients, lengths 0 ... 300, misaligned sources and destinations, and
// guard bytes around every output.
#include "gf_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel_params.h"
#include "rs_fec.h"

namespace {

using tevrtp::fec::GfKernel;
using tevrtp::fec::GfKernelSet;

constexpr std::size_t kMaxLen = 300;
constexpr std::size_t kGuard = 40;
constexpr uint8_t kGuardByte = 0xC3;

// Each test body runs once per kernel. The fixture is built anew for each run, so every kernel
// meets the same random sequence from the fixed seed.
class GfKernelsTest : public ::testing::TestWithParam<GfKernel> {
 protected:
  void SetUp() override {
    CRsFec::InitRsCoding();
    kernels_ = tevrtp::fec::GfKernelVariant(GetParam());
    // The skip returns from SetUp and keeps the test body from running, so the bodies can use
    // kernels_ without a null check.
    if (kernels_ == nullptr) GTEST_SKIP() << "kernel not supported here";
    for (auto& b : pool_) b = static_cast<uint8_t>(rng_());
  }

  // A buffer with guard bytes on both sides and the payload at an offset
  // that moves it off any vector alignment.
  struct Guarded {
    std::vector<uint8_t> bytes;
    std::size_t offset;
    uint8_t* data() { return bytes.data() + kGuard + offset; }
  };
  // For len 10 and offset 3 the buffer has 93 bytes: 43 guard bytes, the payload at 43 to 52, then
  // 40 guard bytes. The payload is random rather than zero, so what an output held before the call
  // matters to the result.
  Guarded MakeGuarded(std::size_t len, std::size_t offset, std::mt19937& rng) {
    Guarded g{std::vector<uint8_t>(2 * kGuard + offset + len, kGuardByte), offset};
    for (std::size_t i = 0; i < len; ++i) g.data()[i] = static_cast<uint8_t>(rng());
    return g;
  }
  // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
  static void ExpectGuardsIntact(Guarded& g, std::size_t len, const std::string& where) {
    for (std::size_t i = 0; i < kGuard + g.offset; ++i)
      ASSERT_EQ(g.bytes[i], kGuardByte) << where << ": written before the output";
    for (std::size_t i = kGuard + g.offset + len; i < g.bytes.size(); ++i)
      ASSERT_EQ(g.bytes[i], kGuardByte) << where << ": written past the output";
  }

  const GfKernelSet* kernels_ = nullptr;
  std::mt19937 rng_{987654321};
  // Sources start at most 31 bytes in, so the longest read ends at 331 of the 364 bytes.
  uint8_t pool_[kMaxLen + 64];
};

TEST_P(GfKernelsTest, MulAddRegionMatchesTheProductTable) {
  for (int c = 0; c < 256; ++c) {
    for (std::size_t len = 0; len <= kMaxLen; ++len) {
      // The two offsets move at different rates as len grows, which varies how source and
      // destination are aligned to each other. With c = 5 and len = 20 the destination offset is
      // 25 % 16 = 9 and the source offset 145 % 32 = 17.
      const std::size_t dst_off = (len + c) % 16;
      const uint8_t* src = pool_ + (len * 7 + c) % 32;
      Guarded got = MakeGuarded(len, dst_off, rng_);
      // The operation adds into what the destination already holds, so the reference has to start
      // from the same bytes as the kernel.
      std::vector<uint8_t> want(got.data(), got.data() + len);
      tevrtp::fec::MulAddRegionReference(want.data(), src, static_cast<uint8_t>(c), len);
      kernels_->mul_add_region(got.data(), src, static_cast<uint8_t>(c), len);
      const std::string where = "c=" + std::to_string(c) + " len=" + std::to_string(len);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), got.data())) << where;
      ExpectGuardsIntact(got, len, where);
    }
  }
}

TEST_P(GfKernelsTest, DotProductMatchesTheReference) {
  struct Shape {
    int outs;
    int k;
  };
  // Output counts around the group width of the kernels, with one source
  // up to many.
  const Shape shapes[] = {{1, 1}, {2, 3}, {3, 10}, {4, 4}, {5, 2}, {7, 9}, {9, 17}, {16, 48}};
  // The shapes are crossed with every length, so both whole vectors and the leftover tails are
  // reached for each output count.
  for (const Shape& s : shapes) {
    for (std::size_t len = 0; len <= kMaxLen; ++len) {
      std::vector<std::vector<uint8_t>> coef(static_cast<std::size_t>(s.outs),
                                             std::vector<uint8_t>(static_cast<std::size_t>(s.k)));
      std::vector<const uint8_t*> rows;
      for (auto& row : coef) {
        for (auto& c : row) c = static_cast<uint8_t>(rng_());
        rows.push_back(row.data());
      }
      coef[0][0] = 0;  // zero and one coefficients are special-cased nowhere
      // The first shape has a single source and therefore no second coefficient to set.
      if (s.k > 1) coef[0][1] = 1;
      std::vector<Guarded> sources;
      std::vector<const uint8_t*> src;
      for (int i = 0; i < s.k; ++i) sources.push_back(MakeGuarded(len, (len + i) % 13, rng_));
      for (auto& g : sources) src.push_back(g.data());
      std::vector<Guarded> got;
      // The extra byte gives each output a real address even when len is 0; it is left out of the
      // comparison below. These outputs start at zero while the kernel's start random, so a kernel
      // that added to its output instead of overwriting it would fail to match.
      std::vector<std::vector<uint8_t>> want(static_cast<std::size_t>(s.outs),
                                             std::vector<uint8_t>(len + 1));
      std::vector<uint8_t*> got_p, want_p;
      // Neighbouring outputs get different offsets, so one call writes to differently aligned
      // destinations: with len 20, outputs 0, 1 and 2 sit at 28, 29 and 30.
      for (int j = 0; j < s.outs; ++j) got.push_back(MakeGuarded(len, (len * 3 + j) % 32, rng_));
      for (int j = 0; j < s.outs; ++j) {
        got_p.push_back(got[j].data());
        want_p.push_back(want[j].data());
      }
      tevrtp::fec::DotProductReference(want_p.data(), rows.data(), s.outs, src.data(), s.k, len);
      kernels_->dot_product(got_p.data(), rows.data(), s.outs, src.data(), s.k, len);
      // Checked only after the one call has written all outputs, so a stray write made while a
      // later output was produced is still seen in an earlier one's guards.
      for (int j = 0; j < s.outs; ++j) {
        const std::string where = "outs=" + std::to_string(s.outs) + " k=" + std::to_string(s.k) +
                                  " len=" + std::to_string(len) + " out " + std::to_string(j);
        ASSERT_TRUE(std::equal(want[j].begin(), want[j].begin() + len, got[j].data())) << where;
        ExpectGuardsIntact(got[j], len, where);
      }
    }
  }
}

// Runs both parameterized tests above for each kernel the generator lists; the last argument
// supplies the name suffix.
INSTANTIATE_TEST_SUITE_P(Kernels, GfKernelsTest, tevrtp_test::AllGfKernels(),
                         tevrtp_test::GfKernelName);

TEST(GfDispatchTest, HookForcesTheReferenceAndBack) {
  // The forced kernel outlasts this test, so the current one is remembered and put back at the
  // end. The checks in between are EXPECTs, which let the test reach that step even when they
  // fail.
  const GfKernel chosen = tevrtp::fec::ActiveGfKernels().id;
  EXPECT_TRUE(tevrtp::fec::GfKernelSupported(chosen));
  ASSERT_TRUE(tevrtp::fec::ForceGfKernel(GfKernel::kReference));
  EXPECT_EQ(tevrtp::fec::ActiveGfKernels().id, GfKernel::kReference);
  EXPECT_EQ(tevrtp::fec::ActiveGfKernels().dot_product, &tevrtp::fec::DotProductReference);
  ASSERT_TRUE(tevrtp::fec::ForceGfKernel(chosen));
  EXPECT_EQ(tevrtp::fec::ActiveGfKernels().id, chosen);
}

// The choice depends on the CPU alone, so every run on one machine codes
// with the same kernel: the widest one it supports.
TEST(GfDispatchTest, PrefersTheWidestSupportedKernel) {
  const GfKernel widest_first[] = {GfKernel::kGfni, GfKernel::kAvx512, GfKernel::kAvx2,
                                   GfKernel::kSsse3, GfKernel::kReference};
  // The first supported entry wins: a CPU with AVX2 and SSSE3 but neither of the two before them
  // gives kAvx2.
  GfKernel want = GfKernel::kReference;
  for (GfKernel kernel : widest_first) {
    if (tevrtp::fec::GfKernelSupported(kernel)) {
      want = kernel;
      break;
    }
  }
  EXPECT_EQ(tevrtp::fec::PreferredGfKernel(), want);
  // Holds only while no other kernel is forced, which is why the test above restores its choice.
  EXPECT_EQ(tevrtp::fec::ActiveGfKernels().id, want);
}

}  // namespace
