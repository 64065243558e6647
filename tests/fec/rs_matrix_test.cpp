// The matrix helpers on their own: inversion at padded strides, singular
// matrices, and the size limits.
#include "rs_matrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gf_tables.h"
#include "rs_fec.h"

namespace {

using tevrtp::fec::GfMul;
using tevrtp::fec::InvertMatrix;

// a (k rows at stride) times b (the same) equals the identity.
bool IsInverse(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int k, int stride) {
  // Checking a * b alone is enough, since a one-sided inverse of a square matrix is the inverse.
  // Bytes from column k to the stride are not read.
  for (int r = 0; r < k; ++r) {
    for (int c = 0; c < k; ++c) {
      // Addition in this field is XOR, so the sum of products starts at 0 and cannot overflow.
      uint8_t acc = 0;
      for (int i = 0; i < k; ++i) acc ^= GfMul(a[r * stride + i], b[i * stride + c]);
      if (acc != (r == c ? 1 : 0)) return false;
    }
  }
  return true;
}

class RsMatrixTest : public ::testing::Test {
 protected:
  // No model is created in this file, so the tables have to be set up explicitly.
  void SetUp() override { CRsFec::InitRsCoding(); }
  std::mt19937 rng_{4242};
};

TEST_F(RsMatrixTest, RandomMatricesInvertAtEveryStride) {
  int inverted = 0;
  for (int k : {1, 2, 3, 10, 17, 48, 100, 255}) {
    // Tight rows, rows rounded up to a multiple of 16, and rows with 40 spare bytes: k = 17 gives
    // strides 17, 32 and 57.
    for (int stride : {k, (k + 15) & ~15, k + 40}) {
      for (int trial = 0; trial < 3; ++trial) {
        std::vector<uint8_t> m(static_cast<std::size_t>(k * stride), 0);
        for (int r = 0; r < k; ++r)
          for (int c = 0; c < k; ++c) m[r * stride + c] = static_cast<uint8_t>(rng_());
        // Inversion works in place, so m keeps the original for the product check.
        std::vector<uint8_t> inv = m;
        if (!InvertMatrix(inv.data(), k, stride)) continue;  // a random singular one
        ++inverted;
        ASSERT_TRUE(IsInverse(m, inv, k, stride)) << "k=" << k << " stride=" << stride;
        for (int r = 0; r < k; ++r)
          for (int c = k; c < stride; ++c)
            ASSERT_EQ(inv[r * stride + c], 0) << "padding disturbed";
      }
    }
  }
  // There are 8 * 3 * 3 = 72 attempts. Singular draws are skipped, and this bound stops the test
  // from passing with hardly a matrix checked.
  EXPECT_GT(inverted, 50);
}

TEST_F(RsMatrixTest, SingularMatricesAreRefused) {
  // Two equal rows; a zero column; the zero matrix.
  std::vector<uint8_t> equal_rows = {1, 2, 3, 4, 5, 6, 1, 2, 3};
  std::vector<uint8_t> zero_column = {1, 0, 3, 4, 0, 6, 7, 0, 9};
  std::vector<uint8_t> zero(9, 0);
  EXPECT_FALSE(InvertMatrix(equal_rows.data(), 3));
  EXPECT_FALSE(InvertMatrix(zero_column.data(), 3));
  EXPECT_FALSE(InvertMatrix(zero.data(), 3));
  // Dependent over GF(2^8) only: row 2 = 2 * row 0 + row 1.
  std::vector<uint8_t> dependent = {1, 2, 3, 7, 0, 9, 0, 0, 0};
  // Row 2 becomes {5, 4, 15}. As ordinary integers the matrix has determinant -72 and would be
  // invertible, so a refusal shows that elimination uses field arithmetic.
  for (int c = 0; c < 3; ++c) dependent[6 + c] = GfMul(2, dependent[c]) ^ dependent[3 + c];
  EXPECT_FALSE(InvertMatrix(dependent.data(), 3));
}

TEST_F(RsMatrixTest, SizeLimits) {
  EXPECT_FALSE(InvertMatrix(nullptr, 3));
  std::vector<uint8_t> identity(256 * 256, 0);
  for (int i = 0; i < 256; ++i) identity[i * 256 + i] = 1;
  // Even the identity is refused at 256; the limit concerns size, not content.
  EXPECT_FALSE(InvertMatrix(identity.data(), 256));
  EXPECT_FALSE(InvertMatrix(identity.data(), 0));
  EXPECT_FALSE(InvertMatrix(identity.data(), 4, 3)) << "stride below k";
  EXPECT_TRUE(InvertMatrix(identity.data(), 255, 256));
}

TEST_F(RsMatrixTest, VandermondeInverseMatchesGaussJordan) {
  for (int k : {2, 5, 16, 64, 200}) {
    std::vector<uint8_t> v(static_cast<std::size_t>(k * k));
    // Points 0, alpha^0, alpha^1, ... as the encoder uses them.
    v[0] = 1;
    for (int r = 1; r < k; ++r)
      for (int c = 0; c < k; ++c)
        v[r * k + c] = tevrtp::fec::gGf.power[tevrtp::fec::ReduceExponent((r - 1) * c)];
    std::vector<uint8_t> fast = v, general = v;
    tevrtp::fec::InvertVandermonde(fast.data(), k);
    ASSERT_TRUE(InvertMatrix(general.data(), k));
    // An inverse is unique, so two correct methods must agree byte for byte.
    EXPECT_EQ(fast, general) << "k=" << k;
  }
}

}  // namespace
