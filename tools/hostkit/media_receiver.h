// The receiving host's use of the session: it feeds every datagram with
// its arrival time, collects what the sink delivers frame by frame, and closes a frame
// at its deadline with ForceHandoverFrame, after which the frame's units go
// to the output in sequence order. Deliveries for a closed frame are late:
// counted, not written. A host that gives a frame sink gets each closed
// frame there and keeps none: what it holds then is bounded by the open
// frames and by the caps below, not by the length of the run.
#ifndef TEVRTP_HOSTKIT_MEDIA_RECEIVER_H
#define TEVRTP_HOSTKIT_MEDIA_RECEIVER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "annexb.h"
#include "nal_match.h"
#include "tev_rtp_session.h"
#include "video_codec.h"

namespace hostkit {

// What the session delivered under one sequence number, summed over every
// delivery under it: enough to tell which missing packets had their bytes
// delivered, kept per sequence number so that it never outgrows 2^16
// entries however long the run.
struct SeqDelivery {
  size_t first_length = 0;      // longest first unit (at least 1 once one came), 0: only later units
  bool first_complete = false;  // some first unit under this number was marked complete
};

class MediaReceiver : public ITevRTPSessionSink {
 public:
  MediaReceiver() = default;
  ~MediaReceiver() override;
  MediaReceiver(const MediaReceiver&) = delete;
  MediaReceiver& operator=(const MediaReceiver&) = delete;

  // Creates the session for the codec; false with a message when the
  // library gives none.
  bool Open(uint32_t ssrc, std::string& error, VideoCodec codec = VideoCodec::kH264);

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

  // Closed frames go to sink from now on, in closing order, and are not
  // kept; frames() and AnnexB() then hold only those closed before.
  void SetFrameSink(std::function<void(DeliveredFrame&)> sink) { sink_ = std::move(sink); }
  const std::vector<DeliveredFrame>& frames() const { return closed_; }
  const std::map<uint16_t, SeqDelivery>& delivered() const { return delivered_; }
  Bytes AnnexB() const;
  // Bytes of the units held in open frames, for a host that bounds them.
  size_t pending_bytes() const { return pending_bytes_; }
  // Closed frames remembered, so that a delivery for one counts as late:
  // at 60 frames a second over a minute, far longer than a session holds a
  // frame; an older timestamp opens a new frame.
  static constexpr size_t kClosedRemembered = 4096;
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
  void NoteDelivery(uint16_t seq, int ordinal, size_t length, bool complete);
  void RememberClosed(uint32_t ts);

  ITevRTPSession* session_ = nullptr;
  VideoCodec codec_ = VideoCodec::kH264;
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
  std::deque<uint32_t> closed_order_;  // closed_ts_ oldest first, at most kClosedRemembered
  std::map<std::pair<uint32_t, uint16_t>, int> ordinals_;  // of open and remembered frames only
  std::vector<DeliveredFrame> closed_;
  std::function<void(DeliveredFrame&)> sink_;
  std::map<uint16_t, SeqDelivery> delivered_;
  size_t pending_bytes_ = 0;
};

// Splits a delivered payload at its 00 00 00 01 start codes. The session
// puts one in front of every unit; a slice never holds three zero bytes in
// a row (emulation prevention), so the split is exact for valid video.
std::vector<Bytes> SplitDeliveredPayload(const uint8_t* data, size_t size);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_MEDIA_RECEIVER_H
