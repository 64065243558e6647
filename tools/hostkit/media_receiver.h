// The receiving host's use of the session: it feeds every datagram with
// its arrival time, collects what the sink delivers frame by frame, and closes a frame
// at its deadline with ForceHandoverFrame, after which the frame's units go
// to the output in sequence order. Deliveries for a closed frame are late:
// counted, not written.
#ifndef TEVRTP_HOSTKIT_MEDIA_RECEIVER_H
#define TEVRTP_HOSTKIT_MEDIA_RECEIVER_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "annexb.h"
#include "nal_match.h"
#include "tev_rtp_session.h"

namespace hostkit {

// One unit the sink received: RTP header values of the delivered packet,
// which unit of that packet it was, and whether the session called it
// complete.
struct UnitDelivery {
  uint32_t ts = 0;
  uint16_t seq = 0;
  int ordinal = 0;  // position among the units delivered under seq
  size_t length = 0;
  bool complete = false;
};

class MediaReceiver : public ITevRTPSessionSink {
 public:
  MediaReceiver() = default;
  ~MediaReceiver() override;
  MediaReceiver(const MediaReceiver&) = delete;
  MediaReceiver& operator=(const MediaReceiver&) = delete;

  // Creates the session; false with a message when the library gives none.
  bool Open(uint32_t ssrc, std::string& error);

  // One datagram (copied; the session may keep nothing of it) and its
  // arrival time in milliseconds.
  void Input(const uint8_t* data, size_t len, uint32_t arrival_ms);
  // The original of an RFC 4588 RTX packet, as the library's repair
  // receiver gave it back: it goes through the session like any media
  // packet, but not into the reception statistics, which describe the
  // channel. False when no media packet has set the media SSRC yet.
  bool InputResent(const uint8_t* data, size_t len, uint32_t arrival_ms);

  // Forces out and closes the frame of ts. Frames close in call order.
  void CloseFrame(uint32_t ts);
  // Timestamps seen in media packets and not closed yet, in first-seen order.
  const std::vector<uint32_t>& open_frames() const { return open_order_; }
  // First arrival (ms) of an open frame.
  uint32_t FirstArrival(uint32_t ts) const;

  int OnRTPPacket(CTevRtpPacket* packet) override;

  const std::vector<DeliveredFrame>& frames() const { return closed_; }
  const std::vector<UnitDelivery>& deliveries() const { return log_; }
  Bytes AnnexB() const;
  uint32_t media_ssrc() const { return media_ssrc_; }
  bool seen_media() const { return seen_media_; }
  int64_t media_received() const { return media_received_; }
  int64_t fec_received() const { return fec_received_; }
  int64_t resent_received() const { return resent_received_; }
  int64_t resent_late() const { return resent_late_; }  // resent packets of frames closed already
  // RTP timestamp of the latest media packet that arrived.
  uint32_t last_media_ts() const { return last_media_ts_; }
  int64_t late_units() const { return late_; }
  // The media packets that arrived, by sequence number, with kUnitStart and
  // kUnitEnd telling whether each begins and ends a NAL unit (a fragment
  // without the S or E bit does not).
  static constexpr uint8_t kUnitStart = 1;
  static constexpr uint8_t kUnitEnd = 2;
  const std::map<uint16_t, uint8_t>& arrived() const { return arrived_; }

 private:
  struct Pending {
    uint16_t seq;
    int ordinal;
    DeliveredNal nal;
  };
  void NoteMedia(const uint8_t* data, size_t len, bool resent);
  void NoteFrame(uint32_t ts);

  ITevRTPSession* session_ = nullptr;
  uint32_t media_ssrc_ = 0;
  bool seen_media_ = false;
  int64_t media_received_ = 0;
  int64_t fec_received_ = 0;
  int64_t resent_received_ = 0;
  int64_t resent_late_ = 0;
  uint32_t last_media_ts_ = 0;
  int64_t late_ = 0;
  uint32_t now_ms_ = 0;
  std::map<uint16_t, uint8_t> arrived_;
  std::map<uint32_t, std::vector<Pending>> pending_;
  std::map<uint32_t, uint32_t> first_arrival_;
  std::vector<uint32_t> open_order_;
  std::set<uint32_t> closed_ts_;
  std::map<std::pair<uint32_t, uint16_t>, int> ordinals_;
  std::vector<DeliveredFrame> closed_;
  std::vector<UnitDelivery> log_;
};

// Splits a delivered payload at its 00 00 00 01 start codes. The session
// puts one in front of every unit; a slice never holds three zero bytes in
// a row (emulation prevention), so the split is exact for valid video.
std::vector<Bytes> SplitDeliveredPayload(const uint8_t* data, size_t size);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_MEDIA_RECEIVER_H
