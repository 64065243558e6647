/*
 * Defines the block shapes the codec benchmarks share and fills their buffers, with a fixed seed
 * so that runs code the same bytes.
 */
#include "rs_workloads.h"

#include <random>

namespace tevrtp_bench {

const std::vector<Workload>& Workloads() {
  static const std::vector<Workload> all = {
      {10, 4, 1200}, {4, 2, 1200}, {48, 16, 1200}, {10, 4, 65536}};
  return all;
}

std::string WorkloadName(const Workload& w) {
  return "k" + std::to_string(w.k) + "_m" + std::to_string(w.m) + "_" + std::to_string(w.size) +
         "B";
}

Blocks::Blocks(const Workload& w)
    : storage(static_cast<std::size_t>(w.k + 2 * w.m), std::vector<uint8_t>(w.size)) {
  std::mt19937 rng(12345);
  for (int i = 0; i < w.k; ++i)
    for (auto& b : storage[i]) b = static_cast<uint8_t>(rng());
  // These pointers reach into storage's inner vectors, so storage must not be resized once they
  // are taken.
  for (int i = 0; i < w.k; ++i) sources.push_back(storage[i].data());
  for (int j = 0; j < w.m; ++j) parity.push_back(storage[w.k + j].data());
  for (int j = 0; j < w.m; ++j) rebuilt.push_back(storage[w.k + w.m + j].data());
}

std::vector<int> ReceivedPositions(const Workload& w) {
  std::vector<int> positions;
  // For k = 10 and m = 4 this gives 4 to 13, where 10 to 13 are parity blocks 0 to 3.
  for (int i = w.m; i < w.k + w.m; ++i) positions.push_back(i);
  return positions;
}

}  // namespace tevrtp_bench
