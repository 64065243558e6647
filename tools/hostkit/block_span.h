// How many frames one FEC block may run over (--fec-span N | auto). Longer
// blocks spread a burst of losses over more parity, but the block's FEC
// packets leave only when its last frame has been sent, and they must still
// reach the receiver before the block's first frame is due there.
#ifndef TEVRTP_HOSTKIT_BLOCK_SPAN_H
#define TEVRTP_HOSTKIT_BLOCK_SPAN_H

#include <cstdint>
#include <string>

#include "fec_scheme.h"

namespace hostkit {

// Room kept between the arrival of a block's FEC and its first frame's
// deadline: arrival jitter, the reordering hold of the simulated channel
// and the receiver's own scheduling.
constexpr double kRebuildMarginMs = 10.0;
constexpr int kMaxSpanFrames = 64;

struct SpanRule {
  int max_frames = 1;        // 1: every block ends with its frame
  double latency_ms = 200;   // a frame is due this long after it was sent
  double delay_ms = 20;      // one-way delay the FEC packets still travel
};

// --fec-span auto: the most frames whose block still closes in time when
// frames leave every interval_ms, at least 1 and at most kMaxSpanFrames.
int AutoSpanFrames(double interval_ms, double latency_ms, double delay_ms);

// Parses "auto" or a whole number from 1 to kMaxSpanFrames; auto is
// reported as 0. False with a message otherwise.
bool ParseSpan(const std::string& text, int& frames, std::string& error);

// Whether the frame sent at next_send_us may still join an open block that
// has frames_in_block frames and whose first frame was sent at
// first_send_us: the span allows one more, and the block's FEC, sent with
// that frame, arrives with kRebuildMarginMs to spare before the first
// frame's deadline.
bool NextFrameMayJoin(const SpanRule& rule, int frames_in_block, int64_t first_send_us,
                      int64_t next_send_us);

// The scheme's name, with the span when blocks may run over frames.
std::string DescribeFec(const FecScheme& fec, int max_frames);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_BLOCK_SPAN_H
