// Grouping NAL units into access units (H.264 7.4.1.2.3): one access unit
// per coded picture, each sent under one RTP timestamp.
#ifndef TEVRTP_HOSTKIT_ACCESS_UNIT_H
#define TEVRTP_HOSTKIT_ACCESS_UNIT_H

#include <cstddef>
#include <vector>

#include "annexb.h"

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
std::vector<AccessUnit> GroupAccessUnits(const std::vector<Bytes>& nals);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_ACCESS_UNIT_H
