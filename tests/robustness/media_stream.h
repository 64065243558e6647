// A seeded random video-like stream: frames of single, STAP-A and FU-A
// packets with XOR or RS parity, and the NAL units the receiver may hand
// back for each packet.
#ifndef TEVRTP_TESTS_ROBUSTNESS_MEDIA_STREAM_H
#define TEVRTP_TESTS_ROBUSTNESS_MEDIA_STREAM_H

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "stream_harness.h"

namespace tevrtp_robust {

enum class FecScheme { kNone, kXor, kRs };

struct StreamShape {
  int min_nal = 1;        // NAL unit sizes
  int max_nal = 6000;
  int fragment = 1100;    // FU-A fragment size aimed at
  int max_units = 6;      // NAL units per frame besides the aggregation packet
  bool cross_wrap = true; // even seeds start just before the sequence wrap
};

struct SentUnit {
  uint16_t first_seq = 0;  // the packet whose header a delivery carries
  uint16_t packets = 1;    // consecutive packets the unit occupies
  std::vector<Bytes> nals; // one, or the units of a STAP-A packet
};

struct Frame {
  uint32_t ts = 0;
  std::vector<Bytes> media;  // wire bytes, in sequence order
  std::vector<Bytes> fec;    // wire bytes of the parity packets
  std::vector<SentUnit> units;
};

// Builds frames with one sending session; every frame uses one scheme.
class MediaStream {
 public:
  MediaStream(uint32_t seed, StreamShape shape);
  Frame NextFrame(FecScheme scheme);

 private:
  void AddAggregation(Frame& f, std::vector<CTevRtpPacket*>& built);
  void AddUnit(Frame& f, std::vector<CTevRtpPacket*>& built);
  void Protect(Frame& f, FecScheme scheme, const std::vector<CTevRtpPacket*>& built);
  // Each builder's packet arrays, kept until the frame is copied out.
  std::vector<std::unique_ptr<PacketArray<CTevRtpPacket>>> arrays_;

  Rng rng_;
  StreamShape shape_;
  SessionHandle sender_;
  uint32_t ts_ = 0;
};

// What each delivered packet may be: keyed by the sequence number the
// delivery's header carries, the byte streams a complete delivery may hold.
class ExpectedDeliveries {
 public:
  void Add(const SentUnit& unit);
  // True when a complete delivery with this header and payload matches a
  // unit that was sent.
  bool Matches(uint16_t seq, const Bytes& payload) const;
  const std::vector<SentUnit>& units() const { return units_; }
  // True when each NAL unit of the unit, or the whole aggregation at once,
  // reached the sink complete.
  static bool DeliveredWhole(const Receiver& rx, const SentUnit& unit);

 private:
  std::map<uint16_t, std::set<Bytes>> allowed_;
  std::vector<SentUnit> units_;
};

}  // namespace tevrtp_robust

#endif  // TEVRTP_TESTS_ROBUSTNESS_MEDIA_STREAM_H
