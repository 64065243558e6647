// The coding workloads every codec benchmark runs, and their buffers.
#ifndef TEVRTP_BENCH_RS_WORKLOADS_H
#define TEVRTP_BENCH_RS_WORKLOADS_H

#include <cstdint>
#include <string>
#include <vector>

namespace tevrtp_bench {

struct Workload {
  int k;     // source blocks
  int m;     // parity blocks
  int size;  // bytes per block
};

const std::vector<Workload>& Workloads();
std::string WorkloadName(const Workload& w);

// k random sources, m parity buffers and m rebuild buffers, with the
// pointer arrays the codecs take.
struct Blocks {
  explicit Blocks(const Workload& w);
  std::vector<std::vector<uint8_t>> storage;
  std::vector<unsigned char*> sources;
  std::vector<unsigned char*> parity;
  std::vector<unsigned char*> rebuilt;
};

// Every benchmark loses the first m sources and keeps the rest of the
// sources and every parity block, as positions of the systematic code.
std::vector<int> ReceivedPositions(const Workload& w);

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_RS_WORKLOADS_H
