/*
 * Builds the lookup tables of GF(2^8) in the shared gGf. Powers and logarithms come first, the
 * product table is derived from them, and the nibble and affine tables are read out of the
 * products, so the build order matters. Until EnsureFieldTables has returned, the tables hold
 * zeros.
 */
#include "gf_tables.h"

#include <mutex>

namespace tevrtp {
namespace fec {

GfTables gGf;

namespace {

void BuildFieldTables(GfTables& t) {
  unsigned mask = 1;
  t.power[8] = 0;
  for (int i = 0; i < 8; ++i) {
    t.power[i] = static_cast<uint8_t>(mask);
    t.log[mask] = i;
    // Sums the low terms of the polynomial, which equal alpha^8: 1 + 4 + 8 + 16 = 29.
    if (kPrimitivePolynomial8[i] == '1') t.power[8] = static_cast<uint8_t>(t.power[8] ^ mask);
    mask = (mask << 1) & 0xFF;
  }
  t.log[t.power[8]] = 8;
  for (int i = 9; i < 255; ++i) {
    const unsigned prev = t.power[i - 1];
    // Multiplies by alpha; an overflowing top bit is dropped and replaced by alpha^8. 128 becomes
    // 29.
    t.power[i] = prev >= 128 ? static_cast<uint8_t>(t.power[8] ^ ((prev ^ 128) << 1))
                             : static_cast<uint8_t>(prev << 1);
    t.log[t.power[i]] = i;
  }
  t.log[0] = kLogOfZero;
  for (int i = 0; i < 255; ++i) t.power[i + 255] = t.power[i];
  t.inverse[0] = 0;
  t.inverse[1] = 1;
  // alpha^255 = 1, so the exponents of x and its inverse add up to 255: for x = 2 this is
  // power[254] = 142.
  for (int x = 2; x < 256; ++x) t.inverse[x] = t.power[255 - t.log[x]];
}

void BuildProductTable(GfTables& t) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) t.product[a][b] = t.power[ReduceExponent(t.log[a] + t.log[b])];
  for (int x = 0; x < 256; ++x) {
    t.product[0][x] = 0;
    t.product[x][0] = 0;
  }
}

void BuildNibbleTables(GfTables& t) {
  for (int c = 0; c < 256; ++c) {
    for (int x = 0; x < 16; ++x) {
      t.nibble[c][x] = t.product[c][x];
      t.nibble[c][16 + x] = t.product[c][x << 4];
    }
  }
}

void BuildAffineTables(GfTables& t) {
  for (int c = 0; c < 256; ++c) {
    uint64_t m = 0;
    for (int i = 0; i < 8; ++i) {
      unsigned row = 0;
      for (int j = 0; j < 8; ++j)
        if ((t.product[c][1 << j] >> i) & 1) row |= 1u << j;
      // Row 0 lands in the highest byte, so c = 1 gives 0x0102040810204080.
      m |= static_cast<uint64_t>(row) << (8 * (7 - i));
    }
    t.affine[c] = m;
  }
}

}  // namespace

void EnsureFieldTables() {
  // A plain flag set before the build would let a second thread read
  // half-built tables; call_once makes every caller wait for the build.
  static std::once_flag once;
  std::call_once(once, [] {
    BuildFieldTables(gGf);
    BuildProductTable(gGf);
    BuildNibbleTables(gGf);
    BuildAffineTables(gGf);
  });
}

}  // namespace fec
}  // namespace tevrtp
