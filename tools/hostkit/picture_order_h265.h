// Picture order counts of an H.265 stream (H.265 8.3.1), for the
// presentation order of picture_order.h. Only what that needs is parsed:
// the SPS up to log2_max_pic_order_cnt_lsb_minus4, the PPS fields that
// come before a slice's POC bits, and the first slice segment header of
// each picture up to slice_pic_order_cnt_lsb.
#ifndef TEVRTP_HOSTKIT_PICTURE_ORDER_H265_H
#define TEVRTP_HOSTKIT_PICTURE_ORDER_H265_H

#include <cstdint>
#include <vector>

#include "access_unit.h"
#include "annexb.h"

namespace hostkit {

// One POC per access unit, and whether the unit starts a run whose order
// is its own (an IDR or BLA picture, or the stream's first picture, after
// which no later picture is shown before an earlier run's). False when a
// unit gives no POC: its parameter sets or first slice segment cannot be
// read, or it holds no slice.
bool H265PictureOrderCounts(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units,
                            std::vector<int64_t>& poc, std::vector<bool>& run_start);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PICTURE_ORDER_H265_H
