// The packets of one access unit at an MTU, planned before any is built:
// which units go single, together in a STAP-A packet, or over FU-A
// packets, and how many packets each step takes.
#ifndef TEVRTP_SESSION_ACCESS_UNIT_PLAN_H
#define TEVRTP_SESSION_ACCESS_UNIT_PLAN_H

#include <vector>

namespace tevrtp {

enum class PacketizeKind { kSingle, kStapA, kFuA };

struct PacketizeStep {
  PacketizeKind kind = PacketizeKind::kSingle;
  int firstUnit = 0;
  int unitCount = 1;    // units of a STAP-A packet; 1 otherwise
  int packetCount = 1;  // FU-A packets of the unit; 1 otherwise
};

constexpr int kMinAccessUnitMtu = 3;  // two FU bytes and one fragment byte
constexpr int kMaxAccessUnitMtu = 0xFFFF;

// The fewest FU-A packets that keep every fragment of a unit of nal_len
// bytes within mtu payload bytes under the split rule of CreateFuaPackets.
int FuaPacketsWithin(int nal_len, int mtu);

// The steps, in unit order; empty when the lengths or the mtu are refused
// (every length at least 1, mtu within the bounds above).
std::vector<PacketizeStep> PlanAccessUnit(int nal_count, const int* nal_len, int mtu);

int PlannedPackets(const std::vector<PacketizeStep>& plan);

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_ACCESS_UNIT_PLAN_H
