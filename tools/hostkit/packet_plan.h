// The packetization policy of the sender (RFC 6184 non-interleaved mode;
// RFC 7798 without DONL): which NAL units of one access unit travel as
// single NAL unit packets, which are aggregated into STAP-A (H.265: AP)
// packets and which are cut into FU-A (H.265: FU) fragments. Pure
// arithmetic on sizes, so it is tested without a session.
#ifndef TEVRTP_HOSTKIT_PACKET_PLAN_H
#define TEVRTP_HOSTKIT_PACKET_PLAN_H

#include <cstddef>
#include <vector>

#include "video_codec.h"

namespace hostkit {

// kStapA and kFuA stand for H.265's AP and FU too.
enum class PacketKind { kSingle, kStapA, kFuA };

struct PlannedPacket {
  PacketKind kind = PacketKind::kSingle;
  std::vector<size_t> nals;  // indices into the access unit's units
  int fragments = 1;         // FU-A: packets the unit is cut into
};

// RTP payload bytes a STAP-A of these unit sizes needs (RFC 6184 5.7.1:
// one aggregation header byte, then a 16-bit size before each unit; RFC
// 7798 4.4.2: a two-byte payload header instead of the one byte).
size_t StapAPayloadSize(const std::vector<size_t>& sizes, VideoCodec codec = VideoCodec::kH264);

// The fewest FU-A packets for a unit of nal_size bytes such that no payload
// exceeds mtu, given the session's cut: fragments of ceil(size / n) bytes of
// the unit (header included), each behind the FU bytes (H.264: 2; H.265:
// the two-byte payload header and the FU header, 3). 0 when no count works
// (mtu not above the FU bytes).
int FuACount(size_t nal_size, size_t mtu, VideoCodec codec = VideoCodec::kH264);

// Largest RTP payload an FU-A cut of nal_size bytes into count packets gives.
size_t FuAMaxPayload(size_t nal_size, int count, VideoCodec codec = VideoCodec::kH264);

// Plans one access unit: a unit that fits mtu goes single unless it and its
// successors fit one STAP-A together (then they are aggregated, as many in a
// row as fit); a larger unit is split into FuACount fragments. Order is kept.
std::vector<PlannedPacket> PlanAccessUnit(const std::vector<size_t>& nal_sizes, size_t mtu,
                                          VideoCodec codec = VideoCodec::kH264);

// RTP packets a plan takes: one per entry, an FU-A entry one per fragment.
size_t PlannedPacketCount(const std::vector<PlannedPacket>& plan);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PACKET_PLAN_H
