#include "sdp.h"

#include <cstdio>

#include "base64.h"
#include "h264_nal.h"
#include "rtp_header.h"

namespace hostkit {

namespace {

std::string FormatList(bool retransmission) {
  // The leading space separates the list from the RTP profile it is appended to.
  std::string list = " " + std::to_string(kMediaPayloadType);
  return retransmission ? list + " " + std::to_string(kRtxPayloadType) : list;
}

std::string RtxLines(bool retransmission) {
  if (!retransmission) return "";
  const std::string media = std::to_string(kMediaPayloadType), rtx = std::to_string(kRtxPayloadType);
  return "a=rtcp-fb:" + media + " nack\r\n"
         "a=rtpmap:" + rtx + " rtx/90000\r\n"
         "a=fmtp:" + rtx + " apt=" + media + "\r\n";
}

std::string H265Fmtp(const std::vector<Bytes>& nals) {
  static const struct {
    int type;
    const char* name;
  } kSets[] = {{kH265Vps, "sprop-vps"}, {kH265Sps, "sprop-sps"}, {kH265Pps, "sprop-pps"}};
  std::string params;
  for (const auto& set : kSets) {
    for (const Bytes& n : nals) {
      if (NalTypeOf(VideoCodec::kH265, n) != set.type) continue;
      params += (params.empty() ? "" : ";") + std::string(set.name) + "=" + Base64(n);
      break;
    }
  }
  return params.empty() ? "" : "a=fmtp:98 " + params + "\r\n";
}

std::string H264Fmtp(const std::vector<Bytes>& nals) {
  const Bytes* sps = nullptr;
  const Bytes* pps = nullptr;
  for (const Bytes& n : nals) {
    if (sps == nullptr && NalTypeOf(n) == kNalSps) sps = &n;
    if (pps == nullptr && NalTypeOf(n) == kNalPps) pps = &n;
  }
  std::string fmtp = "a=fmtp:98 packetization-mode=1";
  if (sps != nullptr && sps->size() >= 4) {
    char id[16];
    std::snprintf(id, sizeof(id), "%02x%02x%02x", (*sps)[1], (*sps)[2], (*sps)[3]);
    fmtp += std::string(";profile-level-id=") + id;
  }
  if (sps != nullptr && pps != nullptr) {
    fmtp += ";sprop-parameter-sets=" + Base64(*sps) + "," + Base64(*pps);
  }
  return fmtp + "\r\n";
}

}  // namespace

std::string MakeSdp(const std::string& address, uint16_t port, const std::vector<Bytes>& nals,
                    const std::string& crypto, bool retransmission, VideoCodec codec) {
  const std::string fmtp = codec == VideoCodec::kH265 ? H265Fmtp(nals) : H264Fmtp(nals);
  // RFC 4566 section 5.7: the address type follows the address.
  const std::string in = address.find(':') != std::string::npos ? "IN IP6 " : "IN IP4 ";
  return "v=0\r\n"
         "o=- 0 0 " + in + address + "\r\n"
         "s=tevrtp-send\r\n"
         "c=" + in + address + "\r\n"
         "t=0 0\r\n"
         "m=video " + std::to_string(port) + (crypto.empty() ? " RTP/AVP" : " RTP/SAVP") + FormatList(retransmission) +
         "\r\n" + (crypto.empty() ? "" : "a=crypto:" + crypto + "\r\n") +
         "a=rtpmap:98 " + CodecRtpName(codec) + "/90000\r\n" + fmtp + RtxLines(retransmission);
}

}  // namespace hostkit
