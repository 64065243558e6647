// The code's matrices: the encoding matrix of a model, and the inversion
// that turns k received rows into a recovery matrix.
#include "rs_matrix.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gf_kernels.h"
#include "gf_tables.h"
#include "rs_fec.h"

namespace tevrtp {
namespace fec {

void MultiplyMatrix(const uint8_t* a, const uint8_t* b, uint8_t* c, int rows, int inner, int cols) {
  for (int r = 0; r < rows; ++r) {
    for (int col = 0; col < cols; ++col) {
      uint8_t acc = 0;
      for (int i = 0; i < inner; ++i) acc ^= GfMul(a[r * inner + i], b[i * cols + col]);
      c[r * cols + col] = acc;
    }
  }
}

void InvertVandermonde(uint8_t* s, int k) {
  if (k == 1) return;
  uint8_t points[256] = {};
  uint8_t product[256] = {};
  uint8_t quotient[256] = {};
  for (int i = 0; i < k; ++i) points[i] = s[i * k + 1];
  // The coefficients of the product of (x - points[i]), leading 1 implied.
  product[k - 1] = points[0];
  for (int i = 1; i < k; ++i) {
    for (int j = k - i; j <= k - 2; ++j) product[j] ^= GfMul(points[i], product[j + 1]);
    product[k - 1] ^= points[i];
  }
  for (int row = 0; row < k; ++row) {
    // Synthetic division of the product by (x - points[row]), evaluating
    // the quotient at points[row] on the way.
    const uint8_t x = points[row];
    uint8_t value = 1;
    quotient[k - 1] = 1;
    for (int i = k - 2; i >= 0; --i) {
      quotient[i] = product[i + 1] ^ GfMul(x, quotient[i + 1]);
      value = GfMul(x, value) ^ quotient[i];
    }
    const uint8_t scale = gGf.inverse[value];
    for (int col = 0; col < k; ++col) s[col * k + row] = GfMul(scale, quotient[col]);
  }
}

namespace {

// Where one elimination step found its pivot. Left uninitialised in the
// step array (clearing 256 would cost more than a small inversion):
// FindPivot sets both or fails.
struct Pivot {
  int row;
  int col;
};

// Finds the next pivot; false when the matrix is singular.
bool FindPivot(const uint8_t* s, int k, int stride, int col, const int* use, Pivot* pivot) {
  if (use[col] != 1 && s[col * stride + col] != 0) {
    pivot->row = pivot->col = col;
    return true;
  }
  for (int r = 0; r < k; ++r) {
    if (use[r] == 1) continue;
    for (int ix = 0; ix < k; ++ix) {
      if (use[ix] == 0) {
        if (s[r * stride + ix] != 0) {
          pivot->row = r;
          pivot->col = ix;
          return true;
        }
      } else if (use[ix] > 1) {
        return false;
      }
    }
  }
  return false;
}

// Whether row p is the unit row with its 1 at col: a received source.
bool IsUnitRow(const uint8_t* p, int k, int col) {
  if (p[col] != 1) return false;
  for (int i = 0; i < k; ++i)
    if (i != col && p[i] != 0) return false;
  return true;
}

void SwapRows(uint8_t* s, int k, int stride, int a, int b) {
  for (int i = 0; i < k; ++i) std::swap(s[a * stride + i], s[b * stride + i]);
}

}  // namespace

bool InvertMatrix(uint8_t* s, int k, int stride) {
  if (s == nullptr || k < 1 || k > kMaxInvertibleK || stride < k) return false;
  const auto row_bytes = static_cast<std::size_t>(stride);
  const MulAddRegionFn mul_add_region = ActiveGfKernels().mul_add_region;
  // Only the first k entries are used: clearing all 256 would cost more
  // than inverting a small matrix.
  int use[256];
  Pivot pivots[256];
  std::fill_n(use, k, 0);
  for (int col = 0; col < k; ++col) {
    Pivot& pivot = pivots[col];
    if (!FindPivot(s, k, stride, col, use, &pivot)) return false;
    const int pcol = pivot.col;
    ++use[pcol];
    if (pivot.row != pcol) SwapRows(s, k, stride, pivot.row, pcol);
    uint8_t* p = s + pcol * stride;
    const uint8_t v = p[pcol];
    if (v == 0) return false;
    if (v != 1) {
      const uint8_t inv = gGf.inverse[v];
      p[pcol] = 1;
      for (int i = 0; i < k; ++i) p[i] = GfMul(inv, p[i]);
    }
    // A pivot row that already is a unit row (a received source) needs no
    // elimination pass.
    if (!IsUnitRow(p, k, pcol)) {
      for (int r = 0; r < k; ++r) {
        if (r == pcol) continue;
        uint8_t* row = s + r * stride;
        const uint8_t f = row[pcol];
        row[pcol] = 0;
        mul_add_region(row, p, f, row_bytes);
      }
    }
  }
  for (int col = k - 1; col >= 0; --col) {
    const int a = pivots[col].row;
    const int b = pivots[col].col;
    if (a < 0 || a >= k || b < 0 || b >= k) return false;
    if (a != b) {
      for (int r = 0; r < k; ++r) std::swap(s[r * stride + a], s[r * stride + b]);
    }
  }
  return true;
}

bool MakeRecoveryMatrix(const rs_param_& model, const int* index, uint8_t* out) {
  const int k = model.k;
  const int stride = RecoveryStride(k);
  for (int i = 0; i < k; ++i) {
    uint8_t* row = out + i * stride;
    const int pos = index[i];
    if (pos < 0 || pos >= model.n) return false;
    std::memset(row, 0, static_cast<std::size_t>(stride));
    if (pos < k)
      row[pos] = 1;
    else
      std::memcpy(row, model.matrix + pos * k, static_cast<std::size_t>(k));
  }
  return InvertMatrix(out, k, stride);
}

void BuildEncodingMatrix(rs_param_& model, uint8_t* t) {
  const int k = model.k;
  const int n = model.n;
  // Row 0 evaluates at the point 0 (0^0 = 1), row r + 1 at alpha^r.
  std::memset(t, 0, static_cast<std::size_t>(k));
  t[0] = 1;
  for (int r = 0; r + 1 < n; ++r)
    for (int c = 0; c < k; ++c) t[(r + 1) * k + c] = gGf.power[ReduceExponent(r * c)];
  InvertVandermonde(t, k);
  uint8_t* m = model.matrix;
  MultiplyMatrix(t + k * k, t, m + k * k, n - k, k, k);
  std::memset(m, 0, static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) m[i * k + i] = 1;
}

}  // namespace fec
}  // namespace tevrtp
