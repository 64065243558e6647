// The sending host's use of the session: one access unit at a time, it
// packetizes by the plan of packet_plan.h into packet objects it owns, sets
// the marker on the access unit's last packet only, adds the FEC packets the
// scheme asks for block by block, and hands back the datagrams in send order
// (each block's media packets, then its FEC).
#ifndef TEVRTP_HOSTKIT_MEDIA_SENDER_H
#define TEVRTP_HOSTKIT_MEDIA_SENDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "fec_scheme.h"
#include "packet_plan.h"
#include "tev_rtp_session.h"

namespace hostkit {

struct Datagram {
  Bytes bytes;
  bool fec = false;
  uint16_t seq = 0;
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

// Buffer size of every packet object for a given MTU: the media packet
// (12 + mtu), an XOR FEC packet (24 + mtu) and an RS FEC packet (20 + 12 +
// mtu) all fit, and never less than the session's default of 1248 bytes.
int PacketBufferSize(size_t mtu);

class MediaSender {
 public:
  // The session stays the caller's.
  MediaSender(ITevRTPSession* session, size_t mtu, const FecScheme& fec);

  // Sends the units au of nals under timestamp ts; appends to out (and to
  // info, when given). False with a message when the session refuses.
  bool SendAccessUnit(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                      std::vector<Datagram>& out, std::vector<MediaPacketInfo>* info,
                      std::string& error);

  const SenderTotals& totals() const { return totals_; }

 private:
  template <class Packets>
  bool Packetize(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                 const std::vector<PlannedPacket>& plan, Packets& packets,
                 std::vector<MediaPacketInfo>* info, std::string& error);
  template <class Packets>
  bool Protect(Packets& packets, int first, int count, std::vector<Datagram>& out, std::string& error);

  ITevRTPSession* session_;
  size_t mtu_;
  FecScheme fec_;
  SenderTotals totals_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_MEDIA_SENDER_H
