// Grouping NAL units into access units (H.264 7.4.1.2.3, H.265 7.4.2.4.4):
// one access unit per coded picture, each sent under one RTP timestamp.
#ifndef TEVRTP_HOSTKIT_ACCESS_UNIT_H
#define TEVRTP_HOSTKIT_ACCESS_UNIT_H

#include <cstddef>
#include <vector>

#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

struct AccessUnit {
  size_t first = 0;  // index of its first NAL unit in the stream
  size_t count = 0;  // number of NAL units
};

// A new access unit starts at an access unit delimiter, at SPS, PPS, SEI or
// types 14 to 18 after a picture's slices, and at a slice whose
// first_mb_in_slice is 0 after a slice of the current unit. Units in front
// of the first slice join the first access unit. Every NAL unit belongs to
// exactly one access unit; an empty stream gives none.
//
// H.265: a new access unit starts, after a picture's slices, at an access
// unit delimiter, VPS, SPS, PPS, prefix SEI or types 41 to 44 and 48 to 55,
// and at a slice segment whose first_slice_segment_in_pic_flag is 1, each
// of layer 0; an access unit delimiter also starts one in front of
// anything held. Suffix SEI, end of sequence or bitstream and filler data
// stay with the picture they follow.
std::vector<AccessUnit> GroupAccessUnits(const std::vector<Bytes>& nals, VideoCodec codec = VideoCodec::kH264);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_ACCESS_UNIT_H
