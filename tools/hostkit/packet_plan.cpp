/*
 * Packs the units of an access unit in one forward pass. A unit above the mtu becomes an FU-A
 * entry of its own; any other starts a run that grows while its STAP-A payload still fits, and a
 * run of one stays a single packet.
 */
#include "packet_plan.h"

namespace hostkit {

size_t StapAPayloadSize(const std::vector<size_t>& sizes) {
  size_t total = 1;
  for (size_t s : sizes) total += 2 + s;
  return total;
}

size_t FuAMaxPayload(size_t nal_size, int count) {
  if (count <= 0) return 0;
  const size_t n = static_cast<size_t>(count);
  const size_t fragment = (nal_size + n - 1) / n;
  // The first packet carries fragment - 1 unit bytes (the header byte goes
  // into the FU bytes), the others up to fragment.
  return 2 + (n == 1 ? fragment - 1 : fragment);
}

int FuACount(size_t nal_size, size_t mtu) {
  if (mtu < 3 || nal_size == 0) return 0;
  // Rounds up size / (mtu - 2), the least count that can fit: 3000 bytes at mtu 1400 give 3, with
  // fragments of 1000. A one-byte unit ends with 0, as n starts at 2.
  size_t n = (nal_size + (mtu - 3)) / (mtu - 2);
  if (n < 2) n = 2;
  for (; n <= nal_size; ++n) {
    const size_t fragment = (nal_size + n - 1) / n;
    // The session requires fragment * (n - 1) <= size so no cut is negative.
    if (fragment + 2 <= mtu && fragment * (n - 1) <= nal_size) return static_cast<int>(n);
  }
  return 0;
}

std::vector<PlannedPacket> PlanAccessUnit(const std::vector<size_t>& nal_sizes, size_t mtu) {
  std::vector<PlannedPacket> plan;
  size_t i = 0;
  while (i < nal_sizes.size()) {
    if (nal_sizes[i] > mtu) {
      PlannedPacket p;
      p.kind = PacketKind::kFuA;
      p.nals = {i};
      p.fragments = FuACount(nal_sizes[i], mtu);
      plan.push_back(p);
      ++i;
      continue;
    }
    std::vector<size_t> sizes{nal_sizes[i]};
    size_t j = i + 1;
    // The size field before an aggregated unit has 16 bits, so a longer unit ends the run.
    while (j < nal_sizes.size() && nal_sizes[j] <= 0xFFFF) {
      sizes.push_back(nal_sizes[j]);
      if (StapAPayloadSize(sizes) > mtu) {
        // The unit that did not fit stays at j and starts the next run.
        sizes.pop_back();
        break;
      }
      ++j;
    }
    PlannedPacket p;
    p.kind = sizes.size() >= 2 ? PacketKind::kStapA : PacketKind::kSingle;
    for (size_t k = i; k < j; ++k) p.nals.push_back(k);
    plan.push_back(p);
    i = j;
  }
  return plan;
}

size_t PlannedPacketCount(const std::vector<PlannedPacket>& plan) {
  size_t n = 0;
  for (const PlannedPacket& p : plan) n += p.kind == PacketKind::kFuA ? static_cast<size_t>(p.fragments) : 1;
  return n;
}

}  // namespace hostkit
