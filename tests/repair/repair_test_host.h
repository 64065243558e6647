// What the repair tests share: RTP datagrams written by hand, the two
// objects with the configurations a host would give them, and owners that
// hand them back to their Destroy functions.
#ifndef TEVRTP_TESTS_REPAIR_TEST_HOST_H
#define TEVRTP_TESTS_REPAIR_TEST_HOST_H

#include <cstdint>
#include <memory>
#include <vector>

#include "tev_repair.h"

namespace repair_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMediaSsrc = 0x11223344;
constexpr uint32_t kRtxSsrc = 0x55667788;
constexpr uint32_t kReceiverSsrc = 0x99AABBCC;

struct SenderDeleter {
  void operator()(ITevRepairSender* s) const { DestroyTevRepairSender(s); }
};
struct ReceiverDeleter {
  void operator()(ITevRepairReceiver* r) const { DestroyTevRepairReceiver(r); }
};
using SenderPtr = std::unique_ptr<ITevRepairSender, SenderDeleter>;
using ReceiverPtr = std::unique_ptr<ITevRepairReceiver, ReceiverDeleter>;

// A version-2 RTP packet: payload type pt, payload bytes derived from seq.
inline Bytes RtpPacket(uint8_t pt, uint16_t seq, uint32_t ts, uint32_t ssrc, size_t payload = 100) {
  Bytes p(12 + payload);
  p[0] = 0x80;
  p[1] = pt;
  p[2] = static_cast<uint8_t>(seq >> 8);
  p[3] = static_cast<uint8_t>(seq);
  for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
  for (size_t i = 0; i < payload; ++i) p[12 + i] = static_cast<uint8_t>(seq * 7 + i);
  return p;
}
inline Bytes MediaPacket(uint16_t seq, uint32_t ts, size_t payload = 100) {
  return RtpPacket(98, seq, ts, kMediaSsrc, payload);
}

inline tev_repair_sender_config_t SenderConfig() {
  tev_repair_sender_config_t c{};
  c.size = sizeof(c);
  c.media_ssrc = kMediaSsrc;
  c.rtx_ssrc = kRtxSsrc;
  c.nack = 1;
  c.latency_ms = 200;
  c.delay_ms = 20;
  return c;
}

inline tev_repair_receiver_config_t ReceiverConfig() {
  tev_repair_receiver_config_t c{};
  c.size = sizeof(c);
  c.own_ssrc = kReceiverSsrc;
  c.nack = 1;
  c.frame_wait_ms = 180;
  c.rtt_ms = 40;
  c.margin_ms = 10;
  c.cname_length = 2;
  c.cname[0] = 'r';
  c.cname[1] = 'x';
  return c;
}

inline SenderPtr MakeSender(const tev_repair_sender_config_t& c) {
  ITevRepairSender* s = nullptr;
  CreateTevRepairSender(&c, &s);
  return SenderPtr(s);
}
inline ReceiverPtr MakeReceiver(const tev_repair_receiver_config_t& c) {
  ITevRepairReceiver* r = nullptr;
  CreateTevRepairReceiver(&c, &r);
  return ReceiverPtr(r);
}

inline tev_repair_sender_counters_t Counters(ITevRepairSender& s) {
  tev_repair_sender_counters_t c{};
  c.size = sizeof(c);
  s.GetCounters(&c);
  return c;
}
inline tev_repair_receiver_counters_t Counters(ITevRepairReceiver& r) {
  tev_repair_receiver_counters_t c{};
  c.size = sizeof(c);
  r.GetCounters(&c);
  return c;
}

// Every RTX packet the sender has due now.
inline std::vector<Bytes> DrainResends(ITevRepairSender& s, int64_t now_us) {
  std::vector<Bytes> out;
  for (;;) {
    Bytes buf(2048);
    int len = static_cast<int>(buf.size());
    if (s.PollRetransmission(now_us, buf.data(), &len) != 1) return out;
    buf.resize(static_cast<size_t>(len));
    out.push_back(buf);
  }
}

// Every RTCP packet the receiver has due now.
inline std::vector<Bytes> DrainRtcp(ITevRepairReceiver& r, int64_t now_us) {
  std::vector<Bytes> out;
  for (;;) {
    Bytes buf(TEV_REPAIR_RTCP_CAPACITY);
    int len = static_cast<int>(buf.size());
    if (r.PollRtcp(now_us, buf.data(), &len) != 1) return out;
    buf.resize(static_cast<size_t>(len));
    out.push_back(buf);
  }
}

}  // namespace repair_test

#endif  // TEVRTP_TESTS_REPAIR_TEST_HOST_H
