#include "packet_plan.h"

namespace hostkit {
namespace {

// The FU bytes in front of every fragment: FU indicator and FU header, or
// H.265's payload header and FU header.
size_t FuBytes(VideoCodec codec) { return codec == VideoCodec::kH265 ? 3 : 2; }

}  // namespace

size_t StapAPayloadSize(const std::vector<size_t>& sizes, VideoCodec codec) {
  size_t total = NalHeaderSize(codec);
  for (size_t s : sizes) total += 2 + s;
  return total;
}

size_t FuAMaxPayload(size_t nal_size, int count, VideoCodec codec) {
  if (count <= 0) return 0;
  const size_t n = static_cast<size_t>(count);
  const size_t fragment = (nal_size + n - 1) / n;
  // The first packet carries fragment less the unit's header bytes (they
  // go into the FU bytes), the others up to fragment.
  return FuBytes(codec) + (n == 1 ? fragment - NalHeaderSize(codec) : fragment);
}

int FuACount(size_t nal_size, size_t mtu, VideoCodec codec) {
  const size_t fu = FuBytes(codec);
  if (mtu <= fu || nal_size == 0) return 0;
  const size_t room = mtu - fu;
  size_t n = (nal_size + room - 1) / room;
  if (n < 2) n = 2;
  for (; n <= nal_size; ++n) {
    const size_t fragment = (nal_size + n - 1) / n;
    // The session requires fragment * (n - 1) <= size so no cut is negative.
    if (fragment <= room && fragment * (n - 1) <= nal_size) return static_cast<int>(n);
  }
  return 0;
}

std::vector<PlannedPacket> PlanAccessUnit(const std::vector<size_t>& nal_sizes, size_t mtu, VideoCodec codec) {
  std::vector<PlannedPacket> plan;
  size_t i = 0;
  while (i < nal_sizes.size()) {
    if (nal_sizes[i] > mtu) {
      PlannedPacket p;
      p.kind = PacketKind::kFuA;
      p.nals = {i};
      p.fragments = FuACount(nal_sizes[i], mtu, codec);
      plan.push_back(p);
      ++i;
      continue;
    }
    std::vector<size_t> sizes{nal_sizes[i]};
    size_t j = i + 1;
    while (j < nal_sizes.size() && nal_sizes[j] <= 0xFFFF) {
      sizes.push_back(nal_sizes[j]);
      if (StapAPayloadSize(sizes, codec) > mtu) {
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
