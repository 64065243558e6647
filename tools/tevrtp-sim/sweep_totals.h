// What a sweep adds up over the seeds of one setting: packets sent, lost,
// resent and left missing, and the ideal decoder's figures beside them.
#ifndef TEVRTP_SIM_SWEEP_TOTALS_H
#define TEVRTP_SIM_SWEEP_TOTALS_H

#include <cstdint>

#include "residual_bound.h"
#include "simulation.h"

namespace tevrtp_sim {

// Sums over the seeds of one loss rate.
struct Totals {
  int64_t media = 0, parity = 0, resent = 0, lost = 0, residual = 0, bound = 0, unrebuildable = 0;
  double block_analytic = 0;  // expected unrebuildable packets for the blocks used

  void Add(const SimResult& s, const hostkit::FecScheme& fec, double p) {
    const hostkit::RunReport& r = s.report;
    // A simulation knows every figure; value_or only spells that out.
    media += r.media_sent.value_or(0);
    parity += r.fec_sent.value_or(0);
    resent += r.rtx.resent.value_or(0);
    lost += r.media_lost.value_or(0);
    residual += r.residual.value_or(0);
    bound += r.bound.value_or(0);
    unrebuildable += r.bound_packets.value_or(0);
    if (fec.kind == hostkit::FecScheme::Kind::kNone) {
      block_analytic += p * static_cast<double>(r.media_sent.value_or(0));
    }
    for (const hostkit::BlockRecord& b : s.blocks) {
      block_analytic += b.media * hostkit::AnalyticResidual(b.media, b.parity, p);
    }
  }
};

}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_SWEEP_TOTALS_H
