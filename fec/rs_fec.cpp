#include "rs_fec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "gf_kernels.h"
#include "gf_tables.h"
#include "rs_matrix.h"

// Hosts read the record's fields by position: tag, k, n, then the matrix.
static_assert(std::is_standard_layout<rs_param_>::value, "rs_param_ is a plain record");
static_assert(offsetof(rs_param_, tag) == 0 && offsetof(rs_param_, k) == 4 &&
                  offsetof(rs_param_, n) == 8 &&
                  offsetof(rs_param_, matrix) == (sizeof(void*) == 4 ? 12 : 16),
              "rs_param_ keeps its field order and sizes");

namespace {

using tevrtp::fec::ActiveGfKernels;
using tevrtp::fec::GfKernelSet;

// Marks the record as ours; only its presence matters, not its value.
constexpr uint32_t kModelTagConstant = 0x52534643u;  // "RSFC"

// Outputs are handed to the kernel in groups of this many row pointers, so
// the pointer array stays small whatever count the caller asks for.
constexpr int kOutputGroup = 16;

bool ModelUsable(const rs_param_* model) {
  return model != nullptr && model->matrix != nullptr && model->k >= 1 && model->k <= model->n &&
         model->n <= 256;
}

// Lengths of the blocks: common when sizes is null. False for a negative
// length or a null buffer that has bytes to read.
bool BlockSpan(unsigned char* const* blocks, const int* sizes, int common, int k,
               std::size_t& shortest, std::size_t& longest) {
  if (blocks == nullptr) return false;
  if (sizes == nullptr && common < 0) return false;
  shortest = sizes == nullptr ? static_cast<std::size_t>(common) : SIZE_MAX;
  longest = sizes == nullptr ? static_cast<std::size_t>(common) : 0;
  for (int i = 0; i < k; ++i) {
    const int len = sizes == nullptr ? common : sizes[i];
    if (len < 0 || (len > 0 && blocks[i] == nullptr)) return false;
    const auto u = static_cast<std::size_t>(len);
    if (u < shortest) shortest = u;
    if (u > longest) longest = u;
  }
  return true;
}

// dst[j] = XOR over i of rows[j][i] * src[i], written over longest bytes;
// source i contributes its own length only, as if zero-padded. The span
// every source covers goes through the fused kernel in one pass, the
// ragged rest source by source.
void Combine(const GfKernelSet& kernels, unsigned char* const* dst, const uint8_t* const* rows,
             int outs, unsigned char* const* src, const int* sizes, int k, std::size_t shortest,
             std::size_t longest) {
  const uint8_t* const* sources = src;
  kernels.dot_product(dst, rows, outs, sources, k, shortest);
  if (longest == shortest) return;
  const std::size_t tail = longest - shortest;
  for (int j = 0; j < outs; ++j) {
    std::memset(dst[j] + shortest, 0, tail);
    for (int i = 0; i < k; ++i) {
      const auto len = static_cast<std::size_t>(sizes[i]);
      if (len > shortest)
        kernels.mul_add_region(dst[j] + shortest, src[i] + shortest, rows[j][i], len - shortest);
    }
  }
}

long EncodeBlocks(rs_param_* model, unsigned char** const src, const int* sizes, int common,
                  unsigned char** const fec) {
  if (!ModelUsable(model)) return 1;
  const int k = model->k;
  const int parities = model->n - k;
  std::size_t shortest = 0;
  std::size_t longest = 0;
  if (!BlockSpan(src, sizes, common, k, shortest, longest)) return 1;
  if (parities == 0) return 0;
  if (fec == nullptr) return 1;
  for (int j = 0; j < parities; ++j)
    if (longest > 0 && fec[j] == nullptr) return 1;
  const GfKernelSet& kernels = ActiveGfKernels();
  const uint8_t* rows[kOutputGroup];
  for (int first = 0; first < parities; first += kOutputGroup) {
    const int outs = parities - first < kOutputGroup ? parities - first : kOutputGroup;
    for (int j = 0; j < outs; ++j) rows[j] = model->matrix + (k + first + j) * k;
    Combine(kernels, fec + first, rows, outs, src, sizes, k, shortest, longest);
  }
  return 0;
}

long DecodeBlocks(rs_param_* model, unsigned char** const blocks, const int* sizes, int common,
                  int* const index, unsigned char** const out, int* const which, int count) {
  if (!ModelUsable(model) || model->k > tevrtp::fec::kMaxInvertibleK) return 1;
  const int k = model->k;
  if (index == nullptr || count < 0 || (count > 0 && (out == nullptr || which == nullptr)))
    return 1;
  std::size_t shortest = 0;
  std::size_t longest = 0;
  if (!BlockSpan(blocks, sizes, common, k, shortest, longest)) return 1;
  for (int o = 0; o < count; ++o) {
    if (which[o] < 0 || which[o] >= k) return 1;
    if (longest > 0 && out[o] == nullptr) return 1;
  }
  // Up to 255 rows of 256 bytes: on the stack, so that decoding allocates
  // nothing.
  uint8_t recovery[tevrtp::fec::kMaxRecoveryBytes];
  const int stride = tevrtp::fec::RecoveryStride(k);
  if (!tevrtp::fec::MakeRecoveryMatrix(*model, index, recovery)) return 1;
  const GfKernelSet& kernels = ActiveGfKernels();
  const uint8_t* rows[kOutputGroup];
  for (int first = 0; first < count; first += kOutputGroup) {
    const int outs = count - first < kOutputGroup ? count - first : kOutputGroup;
    for (int o = 0; o < outs; ++o) rows[o] = recovery + which[first + o] * stride;
    Combine(kernels, out + first, rows, outs, blocks, sizes, k, shortest, longest);
  }
  return 0;
}

}  // namespace

long CRsFec::InitRsCoding() {
  tevrtp::fec::EnsureFieldTables();
  // Settle the kernel choice here rather than inside the first Encode.
  ActiveGfKernels();
  return 0;
}

rs_param_* CRsFec::CreateRsModel(int k, int n) {
  InitRsCoding();
  if (k < 1 || n < 1 || k > 256 || n > 256 || k > n) return nullptr;
  const auto cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(k);
  auto* model = new (std::nothrow) rs_param_{};
  if (model == nullptr) return nullptr;
  model->matrix = new (std::nothrow) unsigned char[cells];
  auto* scratch = new (std::nothrow) uint8_t[cells];
  if (model->matrix == nullptr || scratch == nullptr) {
    delete[] scratch;
    DeleteRsModel(model);
    return nullptr;
  }
  model->k = k;
  model->n = n;
  // On a 32-bit build this is the whole address; on 64-bit its low half.
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(model->matrix));
  model->tag = kModelTagConstant ^ static_cast<uint32_t>(k) ^ static_cast<uint32_t>(n) ^ address;
  tevrtp::fec::BuildEncodingMatrix(*model, scratch);
  delete[] scratch;
  return model;
}

void CRsFec::DeleteRsModel(rs_param_* model) {
  if (model == nullptr) return;
  delete[] model->matrix;
  delete model;
}

long CRsFec::Encode(rs_param_* model, unsigned char** const src, int size,
                    unsigned char** const fec) {
  return EncodeBlocks(model, src, nullptr, size, fec);
}

long CRsFec::Encode(rs_param_* model, unsigned char** const src, int* const sizes,
                    unsigned char** const fec) {
  if (sizes == nullptr) return 1;
  return EncodeBlocks(model, src, sizes, 0, fec);
}

long CRsFec::Decode(rs_param_* model, unsigned char** const blocks, int* const sizes,
                    int* const index, unsigned char** const out, int* const which, int count) {
  if (sizes == nullptr) return 1;
  return DecodeBlocks(model, blocks, sizes, 0, index, out, which, count);
}

long CRsFec::Decode(rs_param_* model, unsigned char** const blocks, int size, int* const index,
                    unsigned char** const out, int* const which, int count) {
  return DecodeBlocks(model, blocks, nullptr, size, index, out, which, count);
}
