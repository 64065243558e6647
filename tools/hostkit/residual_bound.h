// What FEC could at best recover: for a given loss pattern (the bound a
// run is held against) and, as a closed form, for independent losses (the
// analytic curve of a sweep).
#ifndef TEVRTP_HOSTKIT_RESIDUAL_BOUND_H
#define TEVRTP_HOSTKIT_RESIDUAL_BOUND_H

#include <cstdint>
#include <vector>

#include "fec_scheme.h"

namespace hostkit {

// The fate of one protected block on the channel.
struct BlockLosses {
  int media = 0;        // media packets in the block
  int fec = 0;          // FEC packets sent for it
  int media_lost = 0;
  int fec_lost = 0;
};

// Media packets an ideal decoder still misses: an erasure code with m
// parity packets rebuilds a block whenever at most m of its media + m
// packets are lost (RS), an XOR packet exactly one missing media packet
// when it arrives itself; without FEC every loss stays.
int64_t BoundResidual(const FecScheme& fec, const std::vector<BlockLosses>& blocks);
bool BlockRebuildable(const FecScheme& fec, const BlockLosses& block);

// One media packet in send order, for the bound as the sink sees it.
struct MediaFate {
  bool lost = false;
  bool rebuildable = false;  // its block can be rebuilt by an ideal decoder
  bool fragment = false;     // an FU-A fragment
  uint32_t unit = 0;         // fragments of one unit share this
};

// Lost media packets whose bytes an ideal decoder would still not bring to
// the sink: those not rebuildable, and fragments behind a packet of their
// unit that is neither received nor rebuildable, because a fragmented unit
// is handed over only up to its first gap. This is the bound for a residual
// measured at the sink.
int64_t SinkBoundResidual(const std::vector<MediaFate>& packets);

// Residual media loss rate of an ideal (k, m) erasure code when each packet
// is lost independently with probability p: a media packet stays lost when
// it is lost and at least m of the other k + m - 1 packets are too.
// m = 0 gives p.
double AnalyticResidual(int k, int m, double p);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RESIDUAL_BOUND_H
