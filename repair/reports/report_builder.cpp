#include "report_builder.h"

#include <algorithm>
#include <cstring>

#include "nack_fci.h"

namespace tevrtp {
namespace repair {
namespace {

constexpr std::uint8_t kSdesCname = 1;
// RR, SDES, APP and feedback: the most parts a packet of ours has.
constexpr std::size_t kMaxParts = 8;

}  // namespace

Bytes BuildCnameSdes(ITevRTCPStack& stack, std::uint32_t own_ssrc, const std::string& cname) {
  rtcp_sdes_chunk_t chunk{};
  chunk.ssrc = own_ssrc;
  chunk.type = kSdesCname;
  chunk.length = static_cast<std::uint8_t>(std::min<std::size_t>(cname.size(), 255));
  std::memcpy(chunk.text, cname.data(), chunk.length);
  unsigned char sdes[4 + sizeof(rtcp_sdes_chunk_t)];
  int sdes_len = sizeof(sdes);
  if (stack.BuildSDESPacket(&chunk, 1, sdes, &sdes_len) != 0) return Bytes();
  return Bytes(sdes, sdes + sdes_len);
}

Bytes BuildCompound(ITevRTCPStack& stack, const std::vector<Bytes>& parts) {
  if (parts.empty() || parts.size() > kMaxParts) return Bytes();
  std::vector<const unsigned char*> ptrs;
  std::vector<int> lens;
  std::size_t total = 0;
  for (const Bytes& p : parts) {
    if (p.empty()) return Bytes();
    ptrs.push_back(p.data());
    lens.push_back(static_cast<int>(p.size()));
    total += p.size();
  }
  Bytes out(total);
  int out_len = static_cast<int>(total);
  if (stack.BuildCompoundPacket(ptrs.data(), lens.data(), static_cast<int>(parts.size()), out.data(), &out_len) !=
      0) {
    return Bytes();
  }
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

Bytes BuildReceptionReport(ITevRTCPStack& stack, std::uint32_t own_ssrc, const rtcp_report_block_t& block,
                           const std::string& cname, const std::vector<Bytes>& extra) {
  unsigned char rr[64];
  int rr_len = sizeof(rr);
  if (stack.BuildRRPacket(own_ssrc, &block, 1, rr, &rr_len) != 0) return Bytes();
  std::vector<Bytes> parts = {Bytes(rr, rr + rr_len), BuildCnameSdes(stack, own_ssrc, cname)};
  parts.insert(parts.end(), extra.begin(), extra.end());
  return BuildCompound(stack, parts);
}

Bytes BuildSenderReportCompound(ITevRTCPStack& stack, std::uint32_t own_ssrc, const rtcp_sender_info_t& info,
                                const std::string& cname) {
  const rtcp_report_block_t none{};
  unsigned char sr[64];
  int sr_len = sizeof(sr);
  if (stack.BuildSRPacket(own_ssrc, &info, &none, 0, sr, &sr_len) != 0) return Bytes();
  return BuildCompound(stack, {Bytes(sr, sr + sr_len), BuildCnameSdes(stack, own_ssrc, cname)});
}

Bytes BuildNackCompound(ITevRTCPStack& stack, std::uint32_t own_ssrc, std::uint32_t media_ssrc,
                        const std::vector<std::uint16_t>& seqs, const std::string& cname) {
  if (seqs.empty()) return Bytes();
  const Bytes fci = PackGenericNack(seqs);
  const rtcp_report_block_t none{};
  unsigned char rr[8];
  int rr_len = sizeof(rr);
  Bytes fb(12 + fci.size());
  int fb_len = static_cast<int>(fb.size());
  if (stack.BuildRRPacket(own_ssrc, &none, 0, rr, &rr_len) != 0 ||
      stack.BuildRTPFBPacket(own_ssrc, media_ssrc, kGenericNackFmt, fci.data(), static_cast<int>(fci.size()),
                             fb.data(), &fb_len) != 0) {
    return Bytes();
  }
  fb.resize(static_cast<std::size_t>(fb_len));
  return BuildCompound(stack, {Bytes(rr, rr + rr_len), BuildCnameSdes(stack, own_ssrc, cname), fb});
}

}  // namespace repair
}  // namespace tevrtp
