// Signs that an H.264 or H.265 file was cut inside its last picture. A cut inside a
// slice's data cannot be seen without decoding the slice (the stop bit of
// rbsp_trailing_bits is any last non-zero bit), so only two signs are
// read: the last picture has fewer slices than each picture before it (a
// stream of a fixed slice layout, as encoders write with a slice count),
// and the last slice is too short for the first fields of its header.
#ifndef TEVRTP_HOSTKIT_STREAM_END_H
#define TEVRTP_HOSTKIT_STREAM_END_H

#include <string>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

// What shows the cut, for a warning; empty when nothing does.
std::string DescribeCutEnd(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units,
                           VideoCodec codec = VideoCodec::kH264);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_STREAM_END_H
