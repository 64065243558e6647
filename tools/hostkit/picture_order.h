// Presentation order of the access units of an H.264 or H.265 stream, from
// picture order counts (H.264 8.2.1, H.265 8.3.1), so that RTP timestamps
// follow presentation and not decode order when the stream has B-frames.
// Only what that needs is parsed: the POC fields of SPS and PPS, and the
// slice header up to pic_order_cnt_lsb.
#ifndef TEVRTP_HOSTKIT_PICTURE_ORDER_H
#define TEVRTP_HOSTKIT_PICTURE_ORDER_H

#include <cstdint>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

struct PictureOrder {
  // Display position of each access unit (a permutation of 0 ... n - 1);
  // the identity when the stream's order cannot be worked out.
  std::vector<uint32_t> display;
  // Most frames any unit is shown after it is sent; timestamps are moved by
  // this much so that no frame is shown before it could arrive.
  uint32_t reorder_depth = 0;
  bool from_poc = false;  // false: decode order kept (no POC type 0, or a parse failure)
};

// H.265: from its picture order counts (picture_order_h265.h), each run
// from an IDR or BLA picture sorted on its own.
PictureOrder ComputePictureOrder(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units,
                                 VideoCodec codec = VideoCodec::kH264);

// The RTP timestamp of access unit i (decode index) in a stream sent loop
// times: presentation order within each pass, passes back to back.
uint32_t PresentationTimestamp(const PictureOrder& order, uint32_t base, size_t decode_index, double fps);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PICTURE_ORDER_H
