#include "media_receiver.h"

#include <algorithm>

#include "codec_session.h"
#include "rtp_header.h"
#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr unsigned kXorPayloadType = 110;
constexpr unsigned kRsPayloadType = 111;

bool IsStartCode(const uint8_t* data, size_t size, size_t i) {
  // The size is tested first because size - 4 would wrap round for a shorter buffer.
  return size >= 4 && i <= size - 4 && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
         data[i + 3] == 1;
}

// Whether an RTP packet's payload starts and ends a NAL unit (RFC 6184:
// only FU-A fragments may do neither; RFC 7798: only FUs, type 49, whose FU
// header follows the two-byte payload header).
uint8_t UnitBounds(VideoCodec codec, const uint8_t* data, size_t len) {
  const size_t header = RtpHeaderSize(data, len);
  const uint8_t both = MediaReceiver::kUnitStart | MediaReceiver::kUnitEnd;
  const bool h265 = codec == VideoCodec::kH265;
  const size_t fu_at = h265 ? 2 : 1;
  if (header == 0 || len - header < fu_at + 1) return both;
  const bool fragment = h265 ? ((data[header] >> 1) & 0x3F) == 49 : (data[header] & 0x1F) == 28;
  if (!fragment) return both;
  const uint8_t fu = data[header + fu_at];
  return static_cast<uint8_t>(((fu & 0x80) ? MediaReceiver::kUnitStart : 0) |
                              ((fu & 0x40) ? MediaReceiver::kUnitEnd : 0));
}

// Sequence order within a frame, whose numbers span far less than 2^15.
bool SeqBefore(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b) < 0; }

}  // namespace

std::vector<Bytes> SplitDeliveredPayload(const uint8_t* data, size_t size) {
  std::vector<Bytes> units;
  if (data == nullptr) return units;
  size_t i = 0;
  while (i < size && !IsStartCode(data, size, i)) ++i;
  // Each unit runs to the next four-byte start code or the end of the payload. Bytes before the
  // first start code are dropped, so a payload without one gives no units.
  while (i < size) {
    const size_t begin = i + 4;
    size_t end = begin;
    while (end < size && !IsStartCode(data, size, end)) ++end;
    units.emplace_back(data + begin, data + end);
    i = end;
  }
  return units;
}

MediaReceiver::~MediaReceiver() { DestroyTevRTPSession(session_); }

bool MediaReceiver::Open(uint32_t ssrc, std::string& error, VideoCodec codec) {
  codec_ = codec;
  session_ = CreateCodecSession(codec, this, ssrc);
  if (session_ == nullptr) {
    error = codec == VideoCodec::kH264 ? "CreateTevRTPSession gave no session"
                                       : "CreateTevRTPSessionWithOptions gave no H.265 session";
    return false;
  }
  return true;
}

void MediaReceiver::NoteFrame(uint32_t ts) {
  // A known frame keeps its first arrival time, and a late packet does not reopen a closed one.
  if (closed_ts_.count(ts) != 0 || first_arrival_.count(ts) != 0) return;
  first_arrival_[ts] = now_ms_;
  open_order_.push_back(ts);
}

void MediaReceiver::NoteMedia(const uint8_t* data, size_t len, bool resent) {
  if (len < 12 || (data[0] >> 6) != 2) return;
  const unsigned pt = data[1] & 0x7F;
  if (pt == kXorPayloadType || pt == kRsPayloadType) {
    fec_received_ += 1;
    return;
  }
  if (pt != kMediaPayloadType) return;
  const uint16_t seq = Read16(data + 2);
  const uint32_t ts = Read32(data + 4);
  const uint32_t ssrc = Read32(data + 8);
  if (!seen_media_) {
    media_ssrc_ = ssrc;
    seen_media_ = true;
  }
  if (ssrc != media_ssrc_) return;
  arrived_[seq] = UnitBounds(codec_, data, len);
  NoteFrame(ts);
  if (resent) {
    resent_received_ += 1;
    resent_late_ += closed_ts_.count(ts) != 0 ? 1 : 0;
    return;
  }
  last_media_ts_ = ts;
  media_received_ += 1;
}

void MediaReceiver::Input(const uint8_t* data, size_t len, uint32_t arrival_ms) {
  if (session_ == nullptr || data == nullptr || len == 0 || len > 0x7FFFFFFF) return;
  now_ms_ = arrival_ms;
  NoteMedia(data, len, false);
  // The session takes a mutable pointer; it gets a copy of its own.
  Bytes copy(data, data + len);
  session_->InputReceivedData(copy.data(), static_cast<int>(copy.size()), arrival_ms);
}

bool MediaReceiver::InputResent(const uint8_t* data, size_t len, uint32_t arrival_ms) {
  if (session_ == nullptr || !seen_media_ || data == nullptr || len < 12 || len > 0x7FFFFFFF) return false;
  Bytes original(data, data + len);
  now_ms_ = arrival_ms;
  NoteMedia(original.data(), original.size(), true);
  session_->InputReceivedData(original.data(), static_cast<int>(original.size()), arrival_ms);
  return true;
}

// Gives 0 for a closed frame as well as an unknown one, since CloseFrame erases the entry.
uint32_t MediaReceiver::FirstArrival(uint32_t ts) const {
  auto it = first_arrival_.find(ts);
  return it == first_arrival_.end() ? 0 : it->second;
}

int MediaReceiver::OnRTPPacket(CTevRtpPacket* packet) {
  if (packet == nullptr) return 0;
  const int header = packet->get_header_size();
  const int payload = packet->get_payload_size();
  const int buffer = packet->get_buffer_size();
  // The delivered packet is the library's; read only what lies in its buffer.
  if (header < 12 || payload < 0 || header > buffer || payload > buffer - header) return 0;
  const uint32_t ts = packet->get_timestamp();
  const uint16_t seq = packet->get_sequence_number();
  const bool complete = packet->get_packet_type() == packet_type_complete;
  const uint8_t* bytes = packet->get_buffer() + header;
  NoteFrame(ts);
  const bool late = closed_ts_.count(ts) != 0;
  for (Bytes& unit : SplitDeliveredPayload(bytes, static_cast<size_t>(payload))) {
    int& ordinal = ordinals_[{ts, seq}];
    const int at = ordinal;
    ordinal += 1;
    NoteDelivery(seq, at, unit.size(), complete);
    if (late) {
      late_ += 1;
      continue;
    }
    pending_bytes_ += unit.size();
    pending_[ts].push_back(Pending{seq, at, DeliveredNal{std::move(unit), complete}});
  }
  return 0;
}

void MediaReceiver::NoteDelivery(uint16_t seq, int ordinal, size_t length, bool complete) {
  SeqDelivery& d = delivered_[seq];
  if (ordinal != 0) return;
  d.first_length = std::max(d.first_length, std::max<size_t>(length, 1));
  d.first_complete = d.first_complete || complete;
}

void MediaReceiver::RememberClosed(uint32_t ts) {
  closed_ts_.insert(ts);
  closed_order_.push_back(ts);
  if (closed_order_.size() <= kClosedRemembered) return;
  const uint32_t old = closed_order_.front();
  closed_order_.pop_front();
  closed_ts_.erase(old);
  ordinals_.erase(ordinals_.lower_bound({old, 0}), ordinals_.upper_bound({old, 0xFFFF}));
}

void MediaReceiver::CloseFrame(uint32_t ts) {
  if (closed_ts_.count(ts) != 0) return;
  if (session_ != nullptr) session_->ForceHandoverFrame(ts);
  RememberClosed(ts);
  first_arrival_.erase(ts);
  open_order_.erase(std::remove(open_order_.begin(), open_order_.end(), ts), open_order_.end());
  auto it = pending_.find(ts);
  if (it == pending_.end()) return;
  std::vector<Pending>& units = it->second;
  std::stable_sort(units.begin(), units.end(), [](const Pending& a, const Pending& b) {
    return a.seq != b.seq ? SeqBefore(a.seq, b.seq) : a.ordinal < b.ordinal;
  });
  DeliveredFrame frame;
  for (Pending& p : units) {
    pending_bytes_ -= p.nal.bytes.size();
    frame.push_back(std::move(p.nal));
  }
  pending_.erase(it);
  if (sink_) {
    sink_(frame);
  } else {
    closed_.push_back(std::move(frame));
  }
}

// Frames come out in the order they were closed, and units still pending are left out.
Bytes MediaReceiver::AnnexB() const {
  std::vector<Bytes> all;
  for (const DeliveredFrame& f : closed_) {
    for (const DeliveredNal& n : f) all.push_back(n.bytes);
  }
  return JoinAnnexB(all);
}

}  // namespace hostkit
