#include "frame_packets.h"

#include <algorithm>

#include "packet_plan.h"

namespace hostkit {

double PacketsPerFrame(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units, size_t mtu,
                       VideoCodec codec) {
  if (units.empty() || mtu == 0) return 1;
  size_t packets = 0;
  for (const AccessUnit& au : units) {
    std::vector<size_t> sizes;
    for (size_t i = au.first; i < au.first + au.count && i < nals.size(); ++i) sizes.push_back(nals[i].size());
    packets += PlannedPacketCount(PlanAccessUnit(sizes, mtu, codec));
  }
  return std::max(1.0, static_cast<double>(packets) / static_cast<double>(units.size()));
}

}  // namespace hostkit
