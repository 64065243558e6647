// Matrix helpers of the Reed-Solomon codec, over row-major byte matrices in
// GF(2^8). Internal. All scratch space is on the stack.
#ifndef TEVRTP_FEC_RS_MATRIX_H
#define TEVRTP_FEC_RS_MATRIX_H

#include <cstdint>

struct rs_param_;

namespace tevrtp {
namespace fec {

// Largest k for which a square matrix can be inverted (the per-column
// scratch arrays hold 256 entries).
inline constexpr int kMaxInvertibleK = 255;

// C (rows x cols) = A (rows x inner) * B (inner x cols).
void MultiplyMatrix(const uint8_t* a, const uint8_t* b, uint8_t* c, int rows, int inner, int cols);

// Replaces the k x k matrix s, whose row i is [1, x_i, x_i^2, ...] for
// distinct points x_i, by its inverse. 1 <= k <= 256.
void InvertVandermonde(uint8_t* s, int k);

// Gauss-Jordan elimination with full pivoting, in place. False when s is
// null, k is outside 1 ... 255 or the matrix is singular; s is then left in
// an unspecified state. Rows lie stride >= k bytes apart; the bytes between
// k and stride must be zero and stay zero. A stride rounded up to the
// vector width lets the row operations run as whole vectors.
bool InvertMatrix(uint8_t* s, int k, int stride);
inline bool InvertMatrix(uint8_t* s, int k) { return InvertMatrix(s, k, k); }

// Row stride of a recovery matrix for k sources (k rounded up to 16).
inline constexpr int RecoveryStride(int k) { return (k + 15) & ~15; }
// Bytes a recovery matrix may need: the largest k at its stride.
inline constexpr int kMaxRecoveryBytes = kMaxInvertibleK * RecoveryStride(kMaxInvertibleK);

// Fills out (k rows at RecoveryStride(k)) with the inverse of the rows of
// the received positions index[0 ... k-1], so that row s gives source s as
// a combination of the received blocks in that order. False for a position
// outside 0 ... n-1 or a dependent set of rows.
bool MakeRecoveryMatrix(const rs_param_& model, const int* index, uint8_t* out);

// Fills model.matrix: the identity on top of the parity rows derived from
// the Vandermonde matrix. scratch holds n * k bytes.
void BuildEncodingMatrix(rs_param_& model, uint8_t* scratch);

}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_RS_MATRIX_H
