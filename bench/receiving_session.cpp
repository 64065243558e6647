#include "receiving_session.h"

#include <algorithm>
#include <chrono>

#include "bench_alloc_counter.h"
#include "session_bench_measure.h"
#include "tev_rtp_session_options.h"

namespace tevrtp_bench {
namespace {

constexpr unsigned int kReceiverId = 0x5E4D0002;

// A single NAL unit packet under a sequence number no stream uses.
constexpr unsigned short kFlushSeq = kFirstMediaSeq - 1;
Datagram FlushDatagram() {
  Datagram d;
  d.bytes = {0x80, 98, static_cast<unsigned char>(kFlushSeq >> 8), static_cast<unsigned char>(kFlushSeq & 0xFF),
             0xF0, 0x00, 0x00, 0x00, 0x5E, 0x4D, 0x00, 0x03, 0x41, 0x00};
  return d;
}

// Frames live 5000 ms after their record is made; passes lie further apart.
constexpr unsigned int kPassGapMs = 10000;
constexpr unsigned int kFrameLifeMs = 5000;

}  // namespace

int CountingSink::OnRTPPacket(CTevRtpPacket* packet) {
  units += 1;
  if (packet->get_packet_type() == packet_type_complete) complete += 1;
  bytes += packet->get_payload_size();
  return 0;
}

ReceivingSession::ReceivingSession(std::vector<Datagram>& stream, bool h265)
    : stream_(stream), flush_(FlushDatagram()) {
  if (h265) {
    // The flush packet's two payload bytes read as an H.265 unit header.
    TevRTPSessionOptions options;
    InitTevRTPSessionOptions(&options);
    options.sourceId = kReceiverId;
    options.codec = TEVRTP_CODEC_H265;
    CreateTevRTPSessionWithOptions(&session_, &sink_, &options);
  } else {
    CreateTevRTPSession(&session_, &sink_, kReceiverId, 2);
  }
  for (const Datagram& d : stream_) span_ = std::max(span_, d.arrivalMs);
}

// Members die after this body, so the session goes while the sink_ it was given still exists.
ReceivingSession::~ReceivingSession() { DestroyTevRTPSession(session_); }

double ReceivingSession::Pass(std::uint64_t* allocations) {
  sink_ = CountingSink();
  const std::uint64_t before = AllocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  for (Datagram& d : stream_) Input(d, base_ + d.arrivalMs);
  // With a span of 9867 ms the flush enters at base_ + 14868, and the next pass starts at base_ +
  // 19867.
  Input(flush_, base_ + span_ + kFrameLifeMs + 1);
  const double ns = NsSince(t0);
  *allocations = AllocationCount() - before;
  base_ += span_ + kPassGapMs;
  return ns;
}

void ReceivingSession::Input(Datagram& d, unsigned int at) {
  session_->InputReceivedData(d.bytes.data(), static_cast<int>(d.bytes.size()), at);
}

}  // namespace tevrtp_bench
