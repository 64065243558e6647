// The sender's choice of Reed-Solomon protection: from the loss the
// receiver reports (fraction lost, mean length of its loss runs) it models
// the channel as a Gilbert-Elliott one and picks, for the blocks to come,
// the media packets per block k, the parity packets m and the frames a
// block may run over, so that the modelled residual loss stays at or below
// the target for the least overhead. The sender does not know the channel
// for certain, so the model may average over the channels its evidence
// allows. With retransmission on, a packet FEC leaves lost counts as lost
// only when every resend it still has time for fails too, and the resends
// count as overhead.
#ifndef TEVRTP_REPAIR_FEC_CHOOSER_H
#define TEVRTP_REPAIR_FEC_CHOOSER_H

#include <vector>

#include "loss_count_model.h"

namespace tevrtp {
namespace repair {


struct ChooserLimits {
  double target = 0.001;           // residual loss to stay under, share of media packets
  double packets_per_frame = 7;    // recent mean
  int max_span = 1;                // frames the deadline allows a block
  double interval_ms = 40;         // between frames
  double latency_ms = 200;
  double delay_ms = 20;
  bool nack = false;               // retransmission answers what FEC leaves
  double max_overhead = 1e9;       // a budget: no choice may cost more (per media packet)
};

struct FecChoiceModel {
  int k = 0;          // media packets per block (0 with m = 0: no FEC)
  int m = 0;          // parity packets per block
  int span = 1;
  double residual = 0;  // modelled, share of media packets
  double overhead = 0;  // modelled FEC + resent packets per media packet
};

// The resends a packet left lost by FEC still has time for: after its
// block's FEC is known (span - 1 frames and a one-way delay after its frame
// left), each takes a round trip and a margin.
int ResendChances(const ChooserLimits& limits, int span);

// A channel the sender's evidence allows, and how much it counts.
struct WeightedChannel {
  ChannelEstimate channel;
  double weight = 1;
};

// The choice for channels of these weights (summing to 1): residual loss
// and overhead are what the choice gives on average over them.
FecChoiceModel ChooseFec(const std::vector<WeightedChannel>& channels, const ChooserLimits& limits);
// The same for one channel known for certain.
FecChoiceModel ChooseFec(const ChannelEstimate& channel, const ChooserLimits& limits);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_FEC_CHOOSER_H
