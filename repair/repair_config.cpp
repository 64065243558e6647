#include "repair_config.h"

#include <cstring>

#include "repair_caps.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr std::uint8_t kMediaPayloadType = 98;
constexpr std::uint8_t kRtxPayloadType = 99;

template <class T>
void Default(T& field, T value) {
  if (field == 0) field = value;
}

bool ValidPayloadType(std::uint8_t pt) { return pt < 128; }

}  // namespace

bool CompleteSenderConfig(const tev_repair_sender_config_t* in, tev_repair_sender_config_t& out) {
  if (in == nullptr || in->size < sizeof(tev_repair_sender_config_t)) return false;
  tev_repair_sender_config_t c;
  std::memcpy(&c, in, sizeof(c));
  c.size = sizeof(c);
  Default(c.media_payload_type, kMediaPayloadType);
  Default(c.rtx_payload_type, kRtxPayloadType);
  Default(c.latency_ms, 200u);
  Default(c.history_ms, c.latency_ms);
  Default(c.resend_share_percent, kDefaultResendSharePercent);
  Default(c.frame_interval_us, 40000u);
  Default(c.max_span_frames, 1u);
  Default(c.packets_per_frame_milli, 7000u);
  Default(c.target_ppm, 1000u);
  if (!ValidPayloadType(c.media_payload_type) || !ValidPayloadType(c.rtx_payload_type) ||
      c.media_payload_type == c.rtx_payload_type || c.rtcp_form > TEV_REPAIR_RTCP_RFC3550 ||
      c.resend_share_percent > kMaxResendSharePercent || c.max_span_frames > 64 || c.target_ppm > 1000000 ||
      c.cname_length > sizeof(c.cname)) {
    return false;
  }
  out = c;
  return true;
}

bool CompleteReceiverConfig(const tev_repair_receiver_config_t* in, tev_repair_receiver_config_t& out) {
  if (in == nullptr || in->size < sizeof(tev_repair_receiver_config_t)) return false;
  tev_repair_receiver_config_t c;
  std::memcpy(&c, in, sizeof(c));
  c.size = sizeof(c);
  Default(c.media_payload_type, kMediaPayloadType);
  Default(c.rtx_payload_type, kRtxPayloadType);
  Default(c.clock_rate, 90000u);
  Default(c.frame_wait_ms, 180u);
  Default(c.poll_interval_ms, 5u);
  Default(c.max_requests, 3u);
  if (!ValidPayloadType(c.media_payload_type) || !ValidPayloadType(c.rtx_payload_type) ||
      c.media_payload_type == c.rtx_payload_type || c.rtcp_form > TEV_REPAIR_RTCP_RFC3550 ||
      c.max_requests > static_cast<std::uint32_t>(kMaxRequestsPerLoss) || c.cname_length > sizeof(c.cname)) {
    return false;
  }
  out = c;
  return true;
}

ChooserLimits ChooserLimitsOf(const tev_repair_sender_config_t& c) {
  ChooserLimits l;
  l.target = c.target_ppm / 1e6;
  l.packets_per_frame = c.packets_per_frame_milli / 1e3;
  l.max_span = static_cast<int>(c.max_span_frames);
  l.interval_ms = c.frame_interval_us / 1e3;
  l.latency_ms = c.latency_ms;
  l.delay_ms = c.delay_ms;
  l.nack = c.nack != 0;
  if (c.max_overhead_permille != 0) l.max_overhead = c.max_overhead_permille / 1e3;
  return l;
}

NackTiming NackTimingOf(const tev_repair_receiver_config_t& c) {
  NackTiming t;
  t.rtt_ms = c.rtt_ms;
  t.margin_ms = c.margin_ms;
  t.tick_ms = c.poll_interval_ms;
  t.max_requests = static_cast<int>(c.max_requests);
  return t;
}

}  // namespace repair
}  // namespace tevrtp
