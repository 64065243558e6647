// The sending host's use of the session: one access unit at a time, it
// packetizes by the plan of packet_plan.h into packet objects it owns, sets
// the marker on the access unit's last packet only, adds the FEC packets the
// scheme asks for block by block, and hands back the datagrams in send order
// (each block's media packets, then its FEC). Media packets leave at once; a
// block may stay open over several frames (SpanRule), and its FEC leaves
// with the frame that closes it.
#ifndef TEVRTP_HOSTKIT_MEDIA_SENDER_H
#define TEVRTP_HOSTKIT_MEDIA_SENDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "block_span.h"
#include "fec_scheme.h"
#include "packet_plan.h"
#include "tev_rtp_session.h"

namespace hostkit {

struct Datagram {
  Bytes bytes;
  bool fec = false;
  uint16_t seq = 0;
  uint32_t ts = 0;
  int block = -1;  // running block number, -1 when unprotected
};

// What a media packet carries, so that a simulation can tell which lost
// packets' bytes reached the receiver.
struct MediaPacketInfo {
  uint16_t seq = 0;
  PacketKind kind = PacketKind::kSingle;
  uint16_t unit_seq = 0;   // sequence number the receiver delivers the unit under
  size_t nal = 0;          // stream index of its (first) NAL unit
  size_t nal_count = 1;    // STAP-A: units aggregated
  size_t covers = 0;       // FU-A: unit bytes up to the end of this fragment
};

struct SenderTotals {
  int64_t media_packets = 0;
  int64_t fec_packets = 0;
  int64_t media_bytes = 0;
  int64_t fec_bytes = 0;
  int blocks = 0;
};

// One closed block: its media and FEC packet counts, the scheme it was
// protected with, and the frames it ran over.
struct BlockRecord {
  int media = 0;
  int parity = 0;
  int frames = 0;
  FecScheme fec;
};

// Buffer size of every packet object for a given MTU: the media packet
// (12 + mtu), an XOR FEC packet (24 + mtu) and an RS FEC packet (20 + 12 +
// mtu) all fit, and never less than the session's default of 1248 bytes.
int PacketBufferSize(size_t mtu);

class MediaSender {
 public:
  // The session stays the caller's; it was made for codec, whose header
  // sizes the plan takes.
  MediaSender(ITevRTPSession* session, size_t mtu, const FecScheme& fec, VideoCodec codec = VideoCodec::kH264);

  // Lets blocks run over frames sent every interval_us. Without it every
  // block ends with its frame.
  void SetSpan(const SpanRule& rule, int64_t interval_us);
  // Scheme and span for the blocks that open from now on; the open block
  // keeps what it started with.
  void SetNextBlock(const FecScheme& fec, int max_frames);

  // Sends the units au of nals under timestamp ts, as the frame sent at
  // send_us; appends to out (and to info, when given). False with a message
  // when the session refuses.
  bool SendAccessUnit(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                      std::vector<Datagram>& out, std::vector<MediaPacketInfo>* info,
                      std::string& error, int64_t send_us = 0);
  // Closes the open block, if any (after the last frame).
  bool Flush(std::vector<Datagram>& out, std::string& error);

  const SenderTotals& totals() const { return totals_; }
  const std::vector<BlockRecord>& blocks() const { return records_; }

 private:
  template <class Packets>
  bool Packetize(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                 const std::vector<PlannedPacket>& plan, Packets& packets,
                 std::vector<MediaPacketInfo>* info, std::string& error);
  void AddMedia(CTevRtpPacket& packet, std::vector<Datagram>& out);
  bool CloseBlock(std::vector<Datagram>& out, std::string& error);
  bool BuildFec(int parity, std::vector<Bytes>& fec_bytes);

  ITevRTPSession* session_;
  size_t mtu_;
  VideoCodec codec_;
  FecScheme fec_;       // the open block's
  FecScheme next_fec_;  // for the blocks still to open
  SpanRule span_;
  int next_max_frames_ = 1;
  int64_t interval_us_ = 0;
  SenderTotals totals_;
  std::vector<BlockRecord> records_;
  // The open block: wire copies of its media packets, its number, frames.
  std::vector<Bytes> open_;
  int open_block_ = -1;
  int open_frames_ = 0;
  int64_t open_first_us_ = 0;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_MEDIA_SENDER_H
