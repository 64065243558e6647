// Streams of RTP datagrams for the session benchmarks, made by a sending
// session through the public interface: an access-unit mix of single NAL
// unit, STAP-A and FU-A packets with XOR or Reed-Solomon parity behind it,
// seeded losses, and runs of FU-A units in chosen arrival orders.
#ifndef TEVRTP_BENCH_SESSION_STREAMS_H
#define TEVRTP_BENCH_SESSION_STREAMS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace tevrtp_bench {

using Bytes = std::vector<unsigned char>;

enum class NalKind { kSingle, kStapA, kFuA };

// One packetization call: a single NAL unit, the units of one STAP-A
// packet, or one unit cut into fuaCount FU-A packets.
struct PacketizeStep {
  NalKind kind = NalKind::kSingle;
  unsigned int timestamp = 0;
  unsigned int arrivalMs = 0;
  std::vector<Bytes> nals;
  int fuaCount = 1;

  int PacketCount() const;
  // NAL units the sink receives for this step when nothing is lost.
  int DeliveredUnits() const;
};

// frames frames of video at 30 per second: every 30th an IDR frame (SPS
// and PPS in one STAP-A packet, a large IDR slice in FU-A packets), the
// others one to three P slices, small ones in single packets, large ones
// in FU-A packets of at most kMaxFragment bytes.
constexpr int kMaxFragment = 1100;
constexpr int kMaxStapUnits = 16;
std::vector<PacketizeStep> AccessUnitMix(int frames, std::uint32_t seed);

int TotalPackets(const std::vector<PacketizeStep>& steps);
int TotalUnits(const std::vector<PacketizeStep>& steps);

// Runs every step through the session into packets[0 .. TotalPackets),
// allocating nothing of its own (a STAP-A step holds at most kMaxStapUnits).
// Returns the number of packets built, or -1 when a call failed.
int Packetize(ITevRTPSession* session, std::vector<PacketizeStep>& steps, CTevRtpPacket* packets);

enum class FecKind { kNone, kXor, kRs };

// kXor: one XOR packet over each run of `group` consecutive media packets.
// kRs: `parity` RS packets over each run of `group` media packets. The
// last run may be shorter.
struct FecPlan {
  FecKind kind = FecKind::kNone;
  int group = 0;
  int parity = 0;
};

int FecPacketCount(int mediaCount, const FecPlan& plan);

// Host-owned FEC packet objects of the class the plan's scheme wants,
// reached as one array of CTevRtpPacket (the classes add no data).
class FecPackets {
 public:
  FecPackets(FecKind kind, int count);
  CTevRtpPacket* data() const { return data_; }

 private:
  std::unique_ptr<CRTPFECPacket[]> xor_;
  std::unique_ptr<CRTPRSPacket[]> rs_;
  CTevRtpPacket* data_ = nullptr;
};

// Builds the FEC packets of plan over media[0 .. mediaCount) into fec and
// returns how many were built, -1 on failure. fec needs FecPacketCount.
int BuildFec(ITevRTPSession* session, CTevRtpPacket* media, int mediaCount, const FecPlan& plan,
             CTevRtpPacket* fec);

struct Datagram {
  Bytes bytes;
  unsigned int arrivalMs = 0;
};

// The datagrams in the order a sender puts them on the wire: each run of
// media packets followed by its FEC packets. Media sequence numbers start
// at kFirstMediaSeq and FEC numbers at kFirstFecSeq, so that runs repeat.
constexpr unsigned short kFirstMediaSeq = 1000;
constexpr unsigned short kFirstFecSeq = 40000;
std::vector<Datagram> SendStream(std::vector<PacketizeStep>& steps, const FecPlan& plan);

// Each datagram lost with probability p, independently, from a fixed seed.
std::vector<Datagram> DropIndependently(const std::vector<Datagram>& stream, double p, std::uint32_t seed);

enum class ArrivalOrder { kInOrder, kReversed, kShuffled };

// totalPackets packets of FU-A units of `fragments` fragments each (kFuA
// fragments of kFuaFragment bytes), frames of framePackets packets; each
// unit's fragments arrive in `order`, the units one after the other. A
// unit of one fragment carries both the S and the E bit, which a sending
// session never writes, so it is made from a single NAL unit packet.
constexpr int kFuaFragment = 1000;
std::vector<Datagram> FuaStream(int fragments, ArrivalOrder order, int totalPackets, int framePackets,
                                std::uint32_t seed);

std::int64_t TotalBytes(const std::vector<Datagram>& stream);

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_SESSION_STREAMS_H
