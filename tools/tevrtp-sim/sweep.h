// --sweep: residual loss against channel loss for no FEC, XOR and RS, with
// the analytic curves of ideal erasure codes under independent loss.
#ifndef TEVRTP_SIM_SWEEP_H
#define TEVRTP_SIM_SWEEP_H

#include <string>

#include "run_outputs.h"
#include "sim_options.h"

namespace tevrtp_sim {

// Runs the sweep, prints its table, publishes the plot (and the JSON when
// json_path is not empty) through out, which has claimed them. False with a message on a failure. faults counts
// the delivered units, over all runs, that were marked complete and differ
// from the input.
bool RunSweep(const CommandLine& cmd, hostkit::InputStream& stream, hostkit::RunOutputs& out, int64_t& faults,
              std::string& error);

}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_SWEEP_H
