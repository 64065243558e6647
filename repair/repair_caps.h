// The figures that bound what the repair objects hold and do, whatever the
// peer sends. Each is sized for real streams with room to spare, and each
// says what gives way when reached.
#ifndef TEVRTP_REPAIR_REPAIR_CAPS_H
#define TEVRTP_REPAIR_REPAIR_CAPS_H

#include <cstddef>
#include <cstdint>

namespace tevrtp {
namespace repair {

// Sent media packets kept for resending: several seconds of video at a few
// hundred packets a second, more than any deadline a resend can still meet.
// The oldest gives way.
constexpr std::size_t kMaxHistoryPackets = 2048;

// Sequence numbers waiting to be resent. One NACK names at most
// kMaxNackEntries x 17 numbers, and the sender answers within the call that
// reads it, so this holds one full NACK with room; numbers beyond it are
// refused (counted), never queued.
constexpr std::size_t kMaxNackEntries = 64;
constexpr std::size_t kMaxPendingResends = kMaxNackEntries * 17;

// Resends of one media packet, whatever the NACKs say: a receiver asks a
// few times at most, a round trip apart; more is a peer that wastes the
// path.
constexpr int kMaxResendsPerPacket = 3;

// Resent bytes may reach at most this share of the media bytes sent (in
// percent) unless the host asks for less: resending answers losses, and a
// channel that loses half the media is beyond what resending can mend.
constexpr std::uint32_t kDefaultResendSharePercent = 50;
constexpr std::uint32_t kMaxResendSharePercent = 100;

// Losses the receiver tracks for NACKs: a loss window of several seconds
// at video rates. The one due first gives way.
constexpr std::size_t kMaxTrackedLosses = 1024;
// FEC blocks the receiver tracks: blocks are at most 255 packets, so as
// many blocks cover more than the tracked losses.
constexpr std::size_t kMaxTrackedBlocks = 256;
// Requests per lost packet the receiver will make at most.
constexpr int kMaxRequestsPerLoss = 8;

// Frames whose first arrival the receiver keeps, for the deadline of their
// packets: 2 s at 240 frames a second. The oldest gives way.
constexpr std::size_t kMaxTrackedFrames = 512;

// FEC choices kept for reading back: one per report, an hour at one report
// a second. Later choices still apply; only the oldest record gives way.
constexpr std::size_t kMaxFecChoices = 4096;

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_REPAIR_CAPS_H
