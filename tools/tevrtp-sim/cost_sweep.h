// --sweep --sweep-cost: residual loss against what it cost (FEC and resent
// packets over media packets) on one channel, one curve per way of
// protecting: XOR, RS in per-frame blocks, RS in blocks over frames,
// rs:auto, rs:auto with retransmission, and the bound of an ideal code with
// blocks as long as the deadline allows.
#ifndef TEVRTP_SIM_COST_SWEEP_H
#define TEVRTP_SIM_COST_SWEEP_H

#include <string>

#include "run_outputs.h"
#include "sim_options.h"

namespace tevrtp_sim {

// Prints the table, writes the plot (and the JSON when asked). False with a
// message on a failure; faults as RunSweep counts them.
bool RunCostSweep(const CommandLine& cmd, hostkit::InputStream& stream, hostkit::RunOutputs& out, int64_t& faults,
              std::string& error);

}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_COST_SWEEP_H
