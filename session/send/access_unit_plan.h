// The packets of one access unit at an MTU, planned before any is built:
// which units go single, together in a STAP-A packet, or over FU-A
// packets, and how many packets each step takes.
#ifndef TEVRTP_SESSION_ACCESS_UNIT_PLAN_H
#define TEVRTP_SESSION_ACCESS_UNIT_PLAN_H

#include <vector>

#include "session_config.h"

namespace tevrtp {

enum class PacketizeKind { kSingle, kStapA, kFuA };

struct PacketizeStep {
  PacketizeKind kind = PacketizeKind::kSingle;
  int firstUnit = 0;
  int unitCount = 1;    // units of a STAP-A packet; 1 otherwise
  int packetCount = 1;  // FU-A packets of the unit; 1 otherwise
};

constexpr int kMinAccessUnitMtu = 3;  // two FU bytes and one fragment byte
// Three FU bytes and a first fragment that holds the unit's two header
// bytes.
constexpr int kMinH265AccessUnitMtu = 5;
constexpr int kMaxAccessUnitMtu = 0xFFFF;

// The fewest FU-A packets that keep every fragment of a unit of nal_len
// bytes within mtu payload bytes under the split rule of CreateFuaPackets.
// H.265 FU packets take one FU byte more.
int FuaPacketsWithin(int nal_len, int mtu, Codec codec = Codec::kH264);

// The steps, in unit order; empty when the lengths or the mtu are refused
// (every length at least the codec's NAL header, mtu within the bounds
// above). The kinds name the H.264 packets; an H.265 plan means AP for
// STAP-A and FU for FU-A, with their two-byte payload headers.
std::vector<PacketizeStep> PlanAccessUnit(int nal_count, const int* nal_len, int mtu, Codec codec = Codec::kH264);

int PlannedPackets(const std::vector<PacketizeStep>& plan);

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_ACCESS_UNIT_PLAN_H
