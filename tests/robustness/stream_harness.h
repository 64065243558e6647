// Sender and receiver sessions from the factory, a sink that records what it
// is handed, and generators of seeded random media for the robustness tests.
#ifndef TEVRTP_TESTS_ROBUSTNESS_STREAM_HARNESS_H
#define TEVRTP_TESTS_ROBUSTNESS_STREAM_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace tevrtp_robust {

using Bytes = std::vector<uint8_t>;
using Rng = std::mt19937;

constexpr uint32_t kFrameStep = 3000;  // 90 kHz clock, 30 frames per second

// The bytes of a packet as they go on the wire.
Bytes WireOf(const CTevRtpPacket& p);
// 00 00 00 01 followed by the bytes.
Bytes WithStartCode(const Bytes& nal);

struct Delivery {
  uint16_t seq = 0;
  uint32_t ts = 0;
  _packet_type_t type = packet_type_partial;
  Bytes header;   // the RTP header of the delivered packet
  Bytes payload;  // everything after it
};

class RecordingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override;
  std::vector<Delivery> deliveries;
};

// A session from the factory, destroyed with the object.
class SessionHandle {
 public:
  SessionHandle(ITevRTPSessionSink* sink, unsigned int ssrc);
  ~SessionHandle();
  SessionHandle(const SessionHandle&) = delete;
  SessionHandle& operator=(const SessionHandle&) = delete;
  ITevRTPSession* operator->() const { return session_; }
  ITevRTPSession* get() const { return session_; }

 private:
  ITevRTPSession* session_ = nullptr;
};

// A receiving session and the record of what reached its sink.
class Receiver {
 public:
  Receiver();
  ~Receiver();
  int Input(const Bytes& datagram, uint32_t arrival_ms = 1000);
  int Handover(uint32_t ts) { return session_->ForceHandoverFrame(ts); }
  const std::vector<Delivery>& deliveries() const { return sink_.deliveries; }
  // Every delivery whose header carries this sequence number.
  std::vector<const Delivery*> WithSeq(uint16_t seq) const;
  ITevRTPSession* session() const { return session_.get(); }

 private:
  RecordingSink sink_;
  SessionHandle session_;
};

// A contiguous array of packet objects, the form the session's packetizing
// and FEC operations take.
template <class Packet>
class PacketArray {
 public:
  explicit PacketArray(size_t n) : packets_(new Packet[n == 0 ? 1 : n]), size_(n) {}
  Packet* data() { return packets_.get(); }
  Packet& operator[](size_t i) { return packets_[i]; }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<Packet[]> packets_;
  size_t size_;
};

// A random NAL unit of len bytes (len >= 1) whose header has F = 0 and a
// type in 1 ... 23, so the receiver delivers it as a single unit.
Bytes RandomNal(Rng& rng, int len);
int RandomInt(Rng& rng, int lo, int hi);  // both inclusive

// Stamps throwaway packets until the sender's next media sequence number is
// `next`, so a stream can be made to cross the 16-bit wrap.
void AdvanceMediaSequence(ITevRTPSession* sender, uint16_t next);

// count single NAL unit packets of one timestamp with payloads of
// min_len ... max_len bytes; also returns their NAL units.
void MakeSinglePackets(ITevRTPSession* sender, Rng& rng, uint32_t ts, int min_len, int max_len,
                       PacketArray<CTevRtpPacket>& out, std::vector<Bytes>* nals);

// Drops the trace lines the capturing trace library has collected, so that
// long runs do not accumulate them.
void DropTraceLines();

}  // namespace tevrtp_robust

#endif  // TEVRTP_TESTS_ROBUSTNESS_STREAM_HARNESS_H
