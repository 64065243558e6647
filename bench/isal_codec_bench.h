// ISA-L's erasure code on the codec benchmark's workloads.
#ifndef TEVRTP_BENCH_ISAL_CODEC_BENCH_H
#define TEVRTP_BENCH_ISAL_CODEC_BENCH_H

#include "rs_workloads.h"

namespace tevrtp_bench {

// Registers ISA-L's encode entry points (encode) or its decode (otherwise)
// for one workload.
void RegisterIsalBenchmarks(const Workload& w, bool encode);

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_ISAL_CODEC_BENCH_H
