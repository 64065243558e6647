// The command line of tevrtp-sim.
#ifndef TEVRTP_SIM_SIM_OPTIONS_H
#define TEVRTP_SIM_SIM_OPTIONS_H

#include <string>

#include "simulation.h"

namespace tevrtp_sim {

struct SweepConfig {
  bool enabled = false;
  double max_loss = 0.2;
  int points = 11;
  int seeds = 20;  // runs per point, seeds seed ... seed + seeds - 1, summed
  std::string plot = "tevrtp-sweep.svg";
  bool log_residual = false;  // logarithmic residual-loss axis
  bool cost = false;          // --sweep-cost: residual against overhead at one loss rate
  double cost_loss = 0.05;
  hostkit::FecScheme xor_fec{hostkit::FecScheme::Kind::kXor, 5, 1};
  hostkit::FecScheme rs_fec{hostkit::FecScheme::Kind::kRs, 10, 2};
};

struct CommandLine {
  hostkit::VideoCodec codec = hostkit::VideoCodec::kH264;
  std::string input;
  std::string output;
  std::string json;
  bool help = false;
  SimConfig sim;
  SweepConfig sweep;
};

// False with a message (and the allowed range) for any bad option; true
// with help set after printing the usage text.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_SIM_OPTIONS_H
