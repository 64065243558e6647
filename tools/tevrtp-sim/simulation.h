// One simulated transmission: a sender session and a receiver session of
// the library, joined by a lossy channel and driven by a simulated clock.
#ifndef TEVRTP_SIM_SIMULATION_H
#define TEVRTP_SIM_SIMULATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "annexb.h"
#include "channel.h"
#include "fec_scheme.h"
#include "input_stream.h"
#include "media_sender.h"
#include "report.h"

namespace tevrtp_sim {

struct SimConfig {
  size_t mtu = 1200;
  double fps = 25.0;
  double latency_ms = 200.0;
  uint64_t seed = 1;
  hostkit::FecScheme fec;
  int fec_span = 0;  // frames one FEC block may run over; 0 = auto
  bool nack = false;  // RFC 4585 NACKs answered with RFC 4588 RTX
  double target = 0.001;  // rs:auto: residual loss to aim at, share of media packets
  double budget = 1e9;    // rs:auto: the most overhead it may choose, per media packet
  hostkit::ChannelConfig channel;
};

// The span a configuration sends with: fec_span, or for 0 the most frames
// whose block still reaches the receiver before its first frame is due.
int EffectiveSpan(const SimConfig& config);

struct SimResult {
  hostkit::RunReport report;
  hostkit::Bytes output;         // the delivered units as an Annex-B stream
  std::vector<hostkit::BlockRecord> blocks;  // each FEC block, in send order
};

// False with a message when the library refuses something; the stream's
// NAL buffers are handed to the session, hence not const.
bool RunSimulation(const SimConfig& config, hostkit::InputStream& stream, SimResult& result,
                   std::string& error);

std::string DescribeChannel(const SimConfig& config);

}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_SIMULATION_H
