// The one loop structure behind every vector GF(2^8) kernel. Internal.
//
// An instruction set file supplies a traits type and instantiates
// GfKernelDriver<Traits> in its own translation unit, compiled with its own
// target flags. The traits type must live in an unnamed namespace there, so
// that every instantiation (and the instructions it was compiled for) stays
// private to that file.
//
// A traits type provides:
//   Vec                  one vector register
//   Operand              a source vector prepared for Mul (split nibbles, or
//                        the vector itself)
//   Coefficient          a coefficient prepared for Mul (lookup tables, or a
//                        bit matrix)
//   kWidth               bytes per vector
//   kGroup               outputs summed at once, as registers allow
//   Zero, Load, Store, Xor, Prepare(Vec) -> Operand, Coef(c) -> Coefficient,
//   Mul(Coefficient, Operand) -> Vec (the bytewise product)
//   kNarrowMulAdd, kNarrowDotProduct
//                        the kernels that take over for less than kWidth
//                        bytes (a narrower variant, or the reference)
#ifndef TEVRTP_FEC_GF_KERNEL_DRIVER_H
#define TEVRTP_FEC_GF_KERNEL_DRIVER_H

#include <cstddef>
#include <cstdint>

#include "gf_kernels.h"

namespace tevrtp {
namespace fec {

template <class T>
struct GfKernelDriver {
  using Vec = typename T::Vec;
  static constexpr std::size_t kWidth = T::kWidth;

  // dst[b] ^= c * src[b]: whole vectors here, the rest in the narrower kernel.
  static void MulAdd(uint8_t* dst, const uint8_t* src, uint8_t c, std::size_t len) {
    if (c == 0) return;
    const typename T::Coefficient coef = T::Coef(c);
    std::size_t b = 0;
    for (; len - b >= kWidth; b += kWidth)
      T::Store(dst + b, T::Xor(T::Load(dst + b), T::Mul(coef, T::Prepare(T::Load(src + b)))));
    if (b < len) T::kNarrowMulAdd(dst + b, src + b, c, len - b);
  }

  // Outputs go in groups of kGroup; a last, smaller group gets a loop of
  // its own size, so that its sums still stay in registers.
  static void DotProduct(uint8_t* const* dst, const uint8_t* const* rows, int outs,
                         const uint8_t* const* src, int k, std::size_t len) {
    if (len < kWidth) {
      T::kNarrowDotProduct(dst, rows, outs, src, k, len);
      return;
    }
    int j = 0;
    for (; outs - j >= T::kGroup; j += T::kGroup) Group<T::kGroup>(dst + j, rows + j, src, k, len);
    if (j < outs) LastGroup<T::kGroup - 1>(outs - j, dst + j, rows + j, src, k, len);
  }

 private:
  // V vectors at pos for the N outputs of one group: every source is loaded
  // and prepared once, and the N sums stay in registers.
  template <int N, int V>
  static inline void Step(uint8_t* const* dst, const uint8_t* const* rows,
                          const uint8_t* const* src, int k, std::size_t pos) {
    Vec acc[N][V];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) acc[j][v] = T::Zero();
    for (int i = 0; i < k; ++i) {
      typename T::Operand d[V];
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) d[v] = T::Prepare(T::Load(src[i] + pos + kWidth * v));
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        const typename T::Coefficient coef = T::Coef(rows[j][i]);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) acc[j][v] = T::Xor(acc[j][v], T::Mul(coef, d[v]));
      }
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) T::Store(dst[j] + pos + kWidth * v, acc[j][v]);
  }

  // len >= kWidth. A ragged end recomputes the last whole vector, which
  // rewrites equal values: no output may overlap a source.
  template <int N>
  static void Group(uint8_t* const* dst, const uint8_t* const* rows, const uint8_t* const* src,
                    int k, std::size_t len) {
    std::size_t pos = 0;
    for (; len - pos >= 2 * kWidth; pos += 2 * kWidth) Step<N, 2>(dst, rows, src, k, pos);
    if (len - pos >= kWidth) {
      Step<N, 1>(dst, rows, src, k, pos);
      pos += kWidth;
    }
    if (pos != len) Step<N, 1>(dst, rows, src, k, len - kWidth);
  }

  template <int N>
  static void LastGroup(int outs, uint8_t* const* dst, const uint8_t* const* rows,
                        const uint8_t* const* src, int k, std::size_t len) {
    if constexpr (N > 0) {
      if (outs == N)
        Group<N>(dst, rows, src, k, len);
      else
        LastGroup<N - 1>(outs, dst, rows, src, k, len);
    }
  }
};

}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_GF_KERNEL_DRIVER_H
