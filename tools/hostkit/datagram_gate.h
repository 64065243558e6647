// What a receiver lets reach its session, datagram by datagram, before any
// session state is touched: RTP media of the source it locked onto (see
// SourceLock), the FEC and RFC 4588 retransmissions that go with it, and
// RTCP. Everything else is dropped and counted by reason, at the cost of a
// header read each, so a flood costs neither memory nor session work.
#ifndef TEVRTP_HOSTKIT_DATAGRAM_GATE_H
#define TEVRTP_HOSTKIT_DATAGRAM_GATE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "annexb.h"
#include "report.h"
#include "source_lock.h"

namespace hostkit {

// Why datagrams were dropped before the session.
struct GateCounts {
  int64_t not_rtp = 0;          // shorter than an RTP header, or not version 2
  int64_t unknown_type = 0;     // a payload type the stream does not use
  int64_t other_source = 0;     // media, FEC or RTX of a source not taken
  int64_t unproven = 0;         // held for a source that never proved itself
  int64_t before_lock = 0;      // FEC, RTX or a sender report before the media source was known
  int64_t rtcp_malformed = 0;   // RTCP that is not a well-formed compound packet
  int64_t rtcp_other_source = 0;  // sender reports of a source not taken
  int64_t oversize = 0;         // over the 64 KiB the receiver reads
  int64_t rtx_malformed = 0;    // RTX that does not rebuild a media packet
};

class DatagramGate {
 public:
  enum class Route { kMedia, kFec, kRtx, kDropped };

  // media_ssrc: the source named by --ssrc; none: the first to prove
  // itself. rtx: whether RFC 4588 retransmissions are asked for (--nack);
  // without, payload type 99 is not of the stream.
  DatagramGate(std::optional<uint32_t> media_ssrc, bool rtx);

  // An RTP datagram (RTCP is sorted out before, by its type byte), after
  // SRTP when that is on.
  Route Sort(const uint8_t* data, size_t len);
  // Media packets held until their source proved itself: each goes to the
  // session before the datagram whose Sort released them.
  std::vector<Bytes> TakeReleased();

  // A well-formed compound RTCP packet heard on the port: whether what it
  // says may be believed, that is, whether its first packet comes from the
  // source taken (counted by reason when not).
  bool AdmitRtcp(const uint8_t* data, size_t len);
  void CountRtcpMalformed() { counts_.rtcp_malformed += 1; }
  void CountRtxMalformed() { counts_.rtx_malformed += 1; }
  void CountOversize() { counts_.oversize += 1; }

  bool locked() const { return media_.locked(); }
  uint32_t media_ssrc() const { return media_.ssrc(); }
  GateCounts counts() const;
  // "0x7E5E1001 (named by --ssrc)" and the like; "-" before any lock.
  std::string SourceText() const;

 private:
  SourceLock media_;
  // FEC under an SSRC of its own (as under SRTP) and RTX prove themselves
  // apart; FEC under the media SSRC needs no proof.
  SourceLock fec_;
  SourceLock rtx_;
  bool rtx_wanted_;
  GateCounts counts_;
};

// The counts as report rows, in the order the report shows them.
std::vector<RefusedCount> GateRows(const GateCounts& c);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_DATAGRAM_GATE_H
