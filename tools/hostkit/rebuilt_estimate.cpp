#include "rebuilt_estimate.h"

#include <set>

namespace hostkit {
namespace {

constexpr int kMaxFragments = 4096;  // a walk never runs further than a unit can span

}  // namespace

int64_t EstimateRebuilt(const MediaReceiver& receiver, uint32_t first_seq, uint32_t expected) {
  const auto& arrived = receiver.arrived();
  std::set<uint16_t> covered;
  for (const auto& [seq, d] : receiver.delivered()) {
    covered.insert(seq);
    if (!d.first_complete) continue;
    auto first = arrived.find(seq);
    if (first != arrived.end() && (first->second & MediaReceiver::kUnitEnd)) continue;
    for (int i = 1; i < kMaxFragments; ++i) {
      const uint16_t s = static_cast<uint16_t>(seq + i);
      auto a = arrived.find(s);
      if (a == arrived.end()) {
        covered.insert(s);
        continue;
      }
      if (a->second & MediaReceiver::kUnitStart) {
        break;
      }
      if (a->second & MediaReceiver::kUnitEnd) break;
    }
  }
  int64_t rebuilt = 0;
  for (uint32_t i = 0; i < expected && i < 0x10000; ++i) {
    const uint16_t s = static_cast<uint16_t>(first_seq + i);
    if (arrived.count(s) == 0 && covered.count(s) != 0) rebuilt += 1;
  }
  return rebuilt;
}

}  // namespace hostkit
