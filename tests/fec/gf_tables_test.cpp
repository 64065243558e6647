// Field tables and encoding matrices against the values worked out by hand
// from the field polynomial x^8 + x^4 + x^3 + x^2 + 1.
#include "gf_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rs_fec.h"

namespace {

using tevrtp::fec::gGf;
using tevrtp::fec::ReduceExponent;

// Checks the shared field tables and the matrices that models carry. The fixture runs InitRsCoding
// before a test reads gGf directly, while the later tests need no fixture and go through
// ReduceExponent or CRsFec::CreateRsModel. Single entries come first, then identities over the
// field, then products recomputed bit by bit. That recomputation vouches for product, which in
// turn is the yardstick for the nibble and affine tables.
class GfTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CRsFec::InitRsCoding(), 0); }
};

TEST_F(GfTablesTest, KnownEntries) {
  EXPECT_EQ(gGf.power[0], 1);
  EXPECT_EQ(gGf.power[8], 0x1D);
  // 2 * 0x8E = 0x11C, and 0x11C ^ 0x11D = 1, so this power is also the inverse of 2 expected
  // below.
  EXPECT_EQ(gGf.power[254], 0x8E);
  EXPECT_EQ(gGf.power[255], 1);
  EXPECT_EQ(gGf.log[0x1D], 8);
  // Zero is no power of 2, so it gets 255, just outside the real logarithms 0 to 254.
  EXPECT_EQ(gGf.log[0], 255);
  EXPECT_EQ(gGf.inverse[0], 0);
  EXPECT_EQ(gGf.inverse[1], 1);
  EXPECT_EQ(gGf.inverse[2], 0x8E);
  EXPECT_EQ(gGf.product[2][0x80], 0x1D);
}

TEST_F(GfTablesTest, TablesAreConsistentOverTheWholeField) {
  for (int i = 0; i < 255; ++i) {
    // The second period lets a sum of two logarithms, at most 508, index power without reduction.
    EXPECT_EQ(gGf.power[i + 255], gGf.power[i]) << i;
    EXPECT_EQ(gGf.log[gGf.power[i]], i) << i;
  }
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(gGf.product[0][x], 0);
    EXPECT_EQ(gGf.product[x][0], 0);
    if (x != 0) {
      EXPECT_EQ(gGf.product[x][gGf.inverse[x]], 1) << x;
    }
  }
  // Carry-less multiplication reduced by 0x11D, independent of the tables.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      unsigned acc = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) acc ^= static_cast<unsigned>(a) << bit;
      // High bits go first because folding one bit can set others from four places lower, which
      // must then be folded too. For 0x80 * 2, acc is 0x100 and becomes 0x100 ^ 0x11D = 0x1D.
      for (int bit = 15; bit >= 8; --bit)
        if (acc & (1u << bit)) acc ^= 0x11Du << (bit - 8);
      ASSERT_EQ(gGf.product[a][b], acc) << a << " * " << b;
    }
  }
}

TEST_F(GfTablesTest, NibbleTablesSplitEveryProduct) {
  // For b = 0x9C the entries are 12 and 25, holding c * 0x0C and c * 0x90.
  for (int c = 0; c < 256; ++c)
    for (int b = 0; b < 256; ++b)
      ASSERT_EQ(gGf.nibble[c][b & 15] ^ gGf.nibble[c][16 + (b >> 4)], gGf.product[c][b]);
}

// The GFNI kernels run where this machine may not; their tables can be
// checked anywhere against the instruction's definition: bit i of the
// result is the parity of (byte 7 - i of the matrix) AND the input.
TEST_F(GfTablesTest, AffineMatricesMultiplyInThisField) {
  for (int c = 0; c < 256; ++c) {
    for (int b = 0; b < 256; ++b) {
      unsigned result = 0;
      for (int i = 0; i < 8; ++i) {
        // Result bit 0 takes the top byte, at shift 56. Multiplying by 1 therefore needs
        // 0x0102040810204080.
        const unsigned row = (gGf.affine[c] >> (8 * (7 - i))) & 0xFF;
        result |= static_cast<unsigned>(__builtin_parity(row & static_cast<unsigned>(b))) << i;
      }
      ASSERT_EQ(result, gGf.product[c][b]) << c << " * " << b;
    }
  }
}

TEST(ReduceExponentTest, IsModulo255) {
  for (int x : {0, 1, 254, 255, 256, 509, 510, 65025, 65535, 254 * 254, 255 * 255 + 7})
    EXPECT_EQ(ReduceExponent(x), x % 255) << x;
}

struct ModelDeleter {
  void operator()(rs_param_* m) const { CRsFec::DeleteRsModel(m); }
};
using ModelPtr = std::unique_ptr<rs_param_, ModelDeleter>;

struct ParityCase {
  int k;
  int n;
  std::vector<uint8_t> parity_rows;  // rows k ... n-1, row-major
};

class ParityRowsTest : public ::testing::TestWithParam<ParityCase> {};

TEST_P(ParityRowsTest, MatrixIsIdentityOverParityRows) {
  const ParityCase& c = GetParam();
  ModelPtr model(CRsFec::CreateRsModel(c.k, c.n));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->k, c.k);
  EXPECT_EQ(model->n, c.n);
  for (int r = 0; r < c.k; ++r)
    for (int col = 0; col < c.k; ++col)
      EXPECT_EQ(model->matrix[r * c.k + col], r == col ? 1 : 0) << r << "," << col;
  // Parity rows start after k rows of k bytes; for (3, 5) they are bytes 9 to 14.
  const std::vector<uint8_t> parity(model->matrix + c.k * c.k, model->matrix + c.n * c.k);
  EXPECT_EQ(parity, c.parity_rows);
}

INSTANTIATE_TEST_SUITE_P(
    HandWorked, ParityRowsTest,
    ::testing::Values(ParityCase{1, 3, {0x01, 0x01}}, ParityCase{2, 3, {0x03, 0x02}},
                      ParityCase{2, 4, {0x03, 0x02, 0x05, 0x04}},
                      ParityCase{3, 5, {0x0F, 0x08, 0x06, 0x2D, 0x30, 0x1C}},
                      ParityCase{4, 6, {0x77, 0x40, 0x38, 0x0E, 0xC7, 0xA7, 0x0D, 0x6C}}));

TEST(RsModelTest, RefusedPairsGiveNull) {
  // Zero and the 255 powers of 2 give 256 distinct points, hence the limit on n.
  for (auto [k, n] : {std::pair{257, 257}, {5, 4}, {3, 300}, {0, 4}, {-1, 4}, {0, 0}, {1, 0},
                      {2, -3}, {256, 257}})
    EXPECT_EQ(CRsFec::CreateRsModel(k, n), nullptr) << k << "," << n;
}

TEST(RsModelTest, LargestCodeIsBuiltAndTagCoversTheMatrixAddress) {
  ModelPtr model(CRsFec::CreateRsModel(256, 256));
  ASSERT_NE(model, nullptr);
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(model->matrix));
  // XOR with the known parts leaves the tag's constant, which the second model must share.
  const uint32_t constant = model->tag ^ 256u ^ 256u ^ address;
  ModelPtr other(CRsFec::CreateRsModel(3, 5));
  ASSERT_NE(other, nullptr);
  const auto other_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(other->matrix));
  EXPECT_EQ(other->tag, constant ^ 3u ^ 5u ^ other_address);
  CRsFec::DeleteRsModel(nullptr);
}

}  // namespace
