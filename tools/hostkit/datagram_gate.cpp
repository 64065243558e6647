#include "datagram_gate.h"

#include <cstdio>

#include "rtp_header.h"
#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr size_t kRtpHeader = 12;
constexpr unsigned kXorPayloadType = 110;
constexpr unsigned kRsPayloadType = 111;
// RTX answers NACKs one packet at a time, so a run would only hold back
// the first resend past its deadline: its first source after the media
// source is taken.
constexpr int kRtxProofRun = 1;

}  // namespace

DatagramGate::DatagramGate(std::optional<uint32_t> media_ssrc, bool rtx)
    : media_(media_ssrc), fec_(std::nullopt), rtx_(std::nullopt, kRtxProofRun), rtx_wanted_(rtx) {}

DatagramGate::Route DatagramGate::Sort(const uint8_t* data, size_t len) {
  if (data == nullptr || len < kRtpHeader || (data[0] >> 6) != 2) {
    counts_.not_rtp += 1;
    return Route::kDropped;
  }
  const unsigned pt = data[1] & 0x7F;
  const uint16_t seq = Read16(data + 2);
  const uint32_t ssrc = Read32(data + 8);
  if (pt == kMediaPayloadType) {
    return media_.Offer(ssrc, seq, data, len) == SourceLock::Verdict::kPass ? Route::kMedia : Route::kDropped;
  }
  const bool fec = pt == kXorPayloadType || pt == kRsPayloadType;
  if (!fec && (pt != kRtxPayloadType || !rtx_wanted_)) {
    counts_.unknown_type += 1;
    return Route::kDropped;
  }
  if (!media_.locked()) {
    counts_.before_lock += 1;
    return Route::kDropped;
  }
  if (!fec) return rtx_.Offer(ssrc, seq, data, len) == SourceLock::Verdict::kPass ? Route::kRtx : Route::kDropped;
  // The session numbers FEC apart from the media, under the media SSRC.
  if (ssrc == media_.ssrc()) return Route::kFec;
  return fec_.Offer(ssrc, seq, data, len) == SourceLock::Verdict::kPass ? Route::kFec : Route::kDropped;
}

bool DatagramGate::AdmitRtcp(const uint8_t* data, size_t len) {
  constexpr size_t kRtcpHeader = 8;  // header and sender SSRC
  if (data == nullptr || len < kRtcpHeader) {
    counts_.rtcp_malformed += 1;
    return false;
  }
  if (!media_.locked()) {
    counts_.before_lock += 1;
    return false;
  }
  if (Read32(data + 4) != media_.ssrc()) {
    counts_.rtcp_other_source += 1;
    return false;
  }
  return true;
}

std::vector<Bytes> DatagramGate::TakeReleased() {
  std::vector<Bytes> out = media_.TakeReleased();
  for (Bytes& b : fec_.TakeReleased()) out.push_back(std::move(b));
  return out;
}

GateCounts DatagramGate::counts() const {
  GateCounts c = counts_;
  for (const SourceLock* lock : {&media_, &fec_, &rtx_}) {
    c.other_source += lock->other_source();
    c.unproven += lock->unproven() + lock->pending();
  }
  return c;
}

std::string DatagramGate::SourceText() const {
  if (!media_.locked()) return "-";
  char buf[96];
  if (media_.named()) {
    std::snprintf(buf, sizeof(buf), "0x%08X (named by --ssrc)", static_cast<unsigned>(media_.ssrc()));
  } else {
    std::snprintf(buf, sizeof(buf), "0x%08X (the first with %d packets in order)", static_cast<unsigned>(media_.ssrc()),
                  SourceLock::kProofRun);
  }
  return buf;
}

std::vector<RefusedCount> GateRows(const GateCounts& c) {
  return {{"not_rtp", "not RTP", c.not_rtp},
          {"unknown_payload_type", "payload type not of the stream", c.unknown_type},
          {"other_source", "another source", c.other_source},
          {"unproven_source", "held, source never proved", c.unproven},
          {"before_media_source", "FEC, RTX or SR before the media", c.before_lock},
          {"rtcp_malformed", "RTCP malformed", c.rtcp_malformed},
          {"rtcp_other_source", "RTCP of another source", c.rtcp_other_source},
          {"oversize", "over 64 KiB", c.oversize},
          {"rtx_malformed", "RTX that rebuilds nothing", c.rtx_malformed}};
}

}  // namespace hostkit
