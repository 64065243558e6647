// The most significant part of a picture order count from the LSBs each
// slice carries (H.264 8.2.1.1, H.265 8.3.1): it follows the LSB's wraps
// from the last picture that anchors it.
#ifndef TEVRTP_HOSTKIT_POC_TRACKER_H
#define TEVRTP_HOSTKIT_POC_TRACKER_H

#include <cstdint>

namespace hostkit {

class PocTracker {
 public:
  // restart: the anchor goes back to 0 first (an H.264 IDR picture);
  // msb_zero: the MSB is 0 whatever the LSB (an H.265 IRAP picture that
  // starts anew); anchors: this picture anchors the next (H.264: a
  // reference picture; H.265: prevTid0Pic).
  int64_t Next(uint32_t lsb, uint32_t max_lsb, bool restart, bool anchors, bool msb_zero = false) {
    if (restart) prev_msb_ = prev_lsb_ = 0;
    int64_t msb = prev_msb_;
    const int64_t l = lsb, pl = prev_lsb_, half = max_lsb / 2;
    if (!msb_zero && l < pl && pl - l >= half) msb = prev_msb_ + max_lsb;
    else if (!msb_zero && l > pl && l - pl > half) msb = prev_msb_ - max_lsb;
    if (anchors) {
      prev_msb_ = msb;
      prev_lsb_ = l;
    }
    return msb + l;
  }

 private:
  int64_t prev_msb_ = 0;
  int64_t prev_lsb_ = 0;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_POC_TRACKER_H
