// The packetization policy of the sender (RFC 6184, non-interleaved mode):
// which NAL units of one access unit travel as single NAL unit packets,
// which are aggregated into STAP-A packets and which are cut into FU-A
// fragments. Pure arithmetic on sizes, so it is tested without a session.
#ifndef TEVRTP_HOSTKIT_PACKET_PLAN_H
#define TEVRTP_HOSTKIT_PACKET_PLAN_H

#include <cstddef>
#include <vector>

namespace hostkit {

enum class PacketKind { kSingle, kStapA, kFuA };

struct PlannedPacket {
  PacketKind kind = PacketKind::kSingle;
  std::vector<size_t> nals;  // indices into the access unit's units
  int fragments = 1;         // FU-A: packets the unit is cut into
};

// RTP payload bytes a STAP-A of these unit sizes needs (5.7.1: one
// aggregation header byte, then a 16-bit size before each unit).
size_t StapAPayloadSize(const std::vector<size_t>& sizes);

// The fewest FU-A packets for a unit of nal_size bytes such that no payload
// exceeds mtu, given the session's cut: fragments of ceil(size / n) bytes of
// the unit (header byte included), each behind the 2 FU bytes. 0 when no
// count works (mtu below 3).
int FuACount(size_t nal_size, size_t mtu);

// Largest RTP payload an FU-A cut of nal_size bytes into count packets gives.
size_t FuAMaxPayload(size_t nal_size, int count);

// Plans one access unit: a unit that fits mtu goes single unless it and its
// successors fit one STAP-A together (then they are aggregated, as many in a
// row as fit); a larger unit is split into FuACount fragments. Order is kept.
std::vector<PlannedPacket> PlanAccessUnit(const std::vector<size_t>& nal_sizes, size_t mtu);

// RTP packets a plan takes: one per entry, an FU-A entry one per fragment.
size_t PlannedPacketCount(const std::vector<PlannedPacket>& plan);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PACKET_PLAN_H
