// The stream of the scale benchmark: 2 Mbit/s of H.264 at 30 access units
// per second for kScaleSeconds, an IDR frame every second (SPS and PPS in
// a STAP-A packet, the slice in FU-A packets), P frames of one slice whose
// sizes vary about the rest of the second's budget, FU-A fragments of at
// most kMaxFragment bytes; with RS 10/4 parity behind every 10 media
// packets or none.
#ifndef TEVRTP_BENCH_SCALE_STREAMS_H
#define TEVRTP_BENCH_SCALE_STREAMS_H

#include <vector>

#include "session_streams.h"

namespace tevrtp_bench {

constexpr int kScaleSeconds = 12;
constexpr int kScaleBitsPerSecond = 2000000;
std::vector<Datagram> ScaleStream(FecKind fec);

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_SCALE_STREAMS_H
