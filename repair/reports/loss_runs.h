// The receiver's count of loss runs, and the APP packet that carries them.
// Each jump in the media sequence opens a run of as many lost packets as it
// skips. Over a report interval, lost / runs estimates the channel's mean
// burst length, which fraction lost alone cannot tell. A late packet that
// fills part of a run is not taken back: the figure is an estimate, and
// reordering is rare next to loss.
//
// APP "TVLR", subtype 1, data: lost (32 bits), runs (32 bits).
#ifndef TEVRTP_REPAIR_LOSS_RUNS_H
#define TEVRTP_REPAIR_LOSS_RUNS_H

#include <cstdint>

#include "repair_wire.h"
#include "tev_rtcp_stack.h"

namespace tevrtp {
namespace repair {

constexpr std::uint8_t kLossRunsSubtype = 1;
constexpr char kLossRunsName[5] = "TVLR";

// Loss runs since the last report: lost media packets and the runs of
// consecutive losses they formed.
struct LossRuns {
  std::uint32_t lost = 0;
  std::uint32_t runs = 0;
};

class LossRunCounter {
 public:
  void OnPacket(std::uint16_t seq);
  // The runs since the last call.
  LossRuns Take();

 private:
  bool started_ = false;
  std::uint16_t highest_ = 0;
  LossRuns interval_;
};

// The APP packet; empty when the stack refuses.
Bytes BuildLossRunsApp(ITevRTCPStack& stack, std::uint32_t own_ssrc, const LossRuns& runs);
// Reads one APP packet (packet, len as the stack's sink gets them); false
// when it is not a loss-run packet.
bool ReadLossRunsApp(ITevRTCPStack& stack, const unsigned char* packet, int len, LossRuns& out);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_LOSS_RUNS_H
