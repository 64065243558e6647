// NAL unit header facts (H.264 7.3.1, 7.4.1.2.3) that grouping and
// comparison need.
#ifndef TEVRTP_HOSTKIT_H264_NAL_H
#define TEVRTP_HOSTKIT_H264_NAL_H

#include <cstdint>

#include "annexb.h"

namespace hostkit {

enum NalType : int {
  kNalSliceNonIdr = 1,
  kNalSliceIdr = 5,
  kNalSei = 6,
  kNalSps = 7,
  kNalPps = 8,
  kNalAud = 9,
  kNalEndOfSequence = 10,
  kNalEndOfStream = 11,
  kNalFiller = 12,
  kNalPrefix = 14,
  kNalSliceExtension = 20,
};

// The type is the low five bits of the first byte: 0x67 gives 7, an SPS. An empty unit gives 0,
// which neither test below accepts.
inline int NalTypeOf(const Bytes& nal) { return nal.empty() ? 0 : nal[0] & 0x1F; }
// Takes in the data partitions 2 to 4, but not the slice extension, 20.
inline bool IsVclNal(int type) { return type >= 1 && type <= 5; }
inline bool IsParameterSet(int type) { return type == kNalSps || type == kNalPps; }

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_H264_NAL_H
