// One protection setting of a sweep: a fixed FEC scheme, or rs:auto with
// or without retransmission, under a label of its own.
#ifndef TEVRTP_SIM_SWEEP_SCHEME_H
#define TEVRTP_SIM_SWEEP_SCHEME_H

#include <string>

#include "simulation.h"

namespace tevrtp_sim {

struct SweepScheme {
  std::string label;
  hostkit::FecScheme fec;
  int span = 0;  // 0: auto
  bool nack = false;
  double target = 0.001;
  double budget = 1e9;

  SimConfig Apply(const SimConfig& base) const {
    SimConfig c = base;
    c.fec = fec;
    c.fec_span = span;
    c.nack = nack;
    c.target = target;
    c.budget = budget;
    return c;
  }
  // The nominal (K, M) code curves mean something for fixed schemes only.
  bool fixed() const { return !fec.adaptive && !nack; }
};

}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_SWEEP_SCHEME_H
