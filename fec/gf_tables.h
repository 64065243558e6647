// The GF(2^8) tables every part of the codec reads. Internal: not installed.
#ifndef TEVRTP_FEC_GF_TABLES_H
#define TEVRTP_FEC_GF_TABLES_H

#include <cstdint>

namespace tevrtp {
namespace fec {

// Coefficients of the field polynomial x^8 + x^4 + x^3 + x^2 + 1; digit i
// (from the left) is the coefficient of x^i.
inline constexpr char kPrimitivePolynomial8[] = "101110001";

// Stands in log for the missing logarithm of 0.
inline constexpr int32_t kLogOfZero = 255;

struct GfTables {
  // power[i] = alpha^i; entries 255 ... 509 repeat 0 ... 254 so that the sum
  // of two logarithms indexes without reduction.
  uint8_t power[510];
  int32_t log[256];
  uint8_t inverse[256];
  // product[a][b] = a * b; row 0 and column 0 are zero.
  alignas(64) uint8_t product[256][256];
  // Split-nibble tables for the vector kernels: nibble[c][x] = c * x and
  // nibble[c][16 + x] = c * (x << 4) for x < 16. A product c * b is then
  // nibble[c][b & 15] ^ nibble[c][16 + (b >> 4)].
  alignas(64) uint8_t nibble[256][32];
  // Bit matrices for the GFNI affine instruction: byte 7 - i of affine[c]
  // has bit j set when bit i of c * 2^j is set, so that the affine
  // transform of b by affine[c] is c * b in this field (whose polynomial
  // differs from the one the GFNI multiply instruction has built in).
  alignas(64) uint64_t affine[256];
};

// Filled once by EnsureFieldTables; read-only afterwards.
extern GfTables gGf;

// x modulo 255 for a non-negative x, by folding the high byte.
inline int ReduceExponent(int x) {
  while (x >= 255) {
    x -= 255;
    x = (x >> 8) + (x & 255);
  }
  return x;
}

inline uint8_t GfMul(uint8_t a, uint8_t b) { return gGf.product[a][b]; }

// Builds every table the first time it is called; later and concurrent
// calls wait for that first build and return.
void EnsureFieldTables();

}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_GF_TABLES_H
