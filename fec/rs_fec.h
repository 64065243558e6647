// CRsFec: the systematic Reed-Solomon erasure codec over GF(2^8), and
// rs_param_, the code model one (k, n) pair is coded with.
//
// Block positions: 0 ... k-1 are the source blocks, k ... n-1 the parity
// blocks. Any k of the n blocks rebuild every source. All block buffers
// belong to the caller; the codec allocates nothing in Encode or Decode and
// writes no trace output.
#ifndef TEVRTP_RS_FEC_H
#define TEVRTP_RS_FEC_H

#include <stdint.h>

#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

// A code model for k source and n total blocks. Built once by CreateRsModel
// and only read afterwards, so any number of threads may share it. Inside
// the library models come only from the model cache (GetRsModel) and their
// users never delete them.
struct rs_param_ {
  // A fixed constant XOR k XOR n XOR the (low 32 bits of the) address of
  // matrix. Written at creation; nothing in the library reads it.
  uint32_t tag;
  int32_t k;  // 1 ... 256
  int32_t n;  // k ... 256
  // n rows of k coefficients, row-major: row r gives block r as a
  // combination of the k sources. Rows 0 ... k-1 are the identity.
  unsigned char* matrix;
};

class TEVRTP_API CRsFec {
 public:
  // Builds the field tables once per process; safe to call from several
  // threads at once. Always 0.
  static long TEVRTP_CALL InitRsCoding();

  // A new model, or null when k < 1, n < 1, k > 256, n > 256, k > n or
  // memory runs out. Free it with DeleteRsModel.
  static rs_param_* TEVRTP_CALL CreateRsModel(int k, int n);
  // Frees a model from CreateRsModel; null is ignored.
  static void TEVRTP_CALL DeleteRsModel(rs_param_* model);

  // src[0 ... k-1]: k source blocks of size bytes. fec[0 ... n-k-1]: n-k
  // buffers of at least size bytes that receive the parity blocks in
  // position order (fec[j] is position k + j); they must not overlap the
  // sources. 0, or 1 (nothing written) for a null model or array or a
  // negative size.
  static long TEVRTP_CALL Encode(rs_param_* model, unsigned char** const src, int size,
                     unsigned char** const fec);
  // As above with source i sizes[i] bytes long: a shorter source counts as
  // padded with zero bytes, and every parity buffer is written over the
  // largest size (it must hold that many bytes).
  static long TEVRTP_CALL Encode(rs_param_* model, unsigned char** const src, int* const sizes,
                     unsigned char** const fec);

  // blocks[0 ... k-1]: exactly k received blocks in any order, index[i] the
  // position of blocks[i] and sizes[i] its length. which[0 ... count-1]: the
  // source positions to rebuild into out[0 ... count-1], each written over
  // the largest of the sizes (out buffers must hold that many bytes and must
  // not overlap the received blocks). Only the out buffers are written.
  // 0 on success. 1, with no out buffer touched, when a position is negative
  // or n or larger, the received rows are linearly dependent (a position
  // given twice, for one), k > 255, a wanted position is not a source
  // position, a size or count is negative, or the model or an array is null.
  // The recovery matrix lives on the caller's stack: a decoding thread needs
  // about 70 KiB of stack for it.
  static long TEVRTP_CALL Decode(rs_param_* model, unsigned char** const blocks, int* const sizes,
                     int* const index, unsigned char** const out, int* const which, int count);
  // As above with every received block size bytes long.
  static long TEVRTP_CALL Decode(rs_param_* model, unsigned char** const blocks, int size,
                     int* const index, unsigned char** const out, int* const which, int count);
};

#pragma pack(pop)

#endif  // TEVRTP_RS_FEC_H
