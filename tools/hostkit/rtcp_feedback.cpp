/*
 * Turns a receiver's losses into RTCP packets and reads them back on the sender's side. Sequence
 * numbers are sorted, packed into NACK entries and sent as the last part of a compound; loss
 * counts travel in an APP packet. FeedbackReader sorts valid packets by type, queues requested
 * numbers until TakeNacks collects them, and keeps just the newest loss counts. Packets that fail
 * a check are dropped silently, and the builders signal failure with empty bytes.
 */
#include "rtcp_feedback.h"

#include <algorithm>
#include <cstring>

#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr uint8_t kRtcpApp = 204;
constexpr uint8_t kRtcpRtpfb = 205;
constexpr size_t kNackEntrySize = 4;

void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Serial order, so that a run across the wrap stays one run.
bool SeqLess(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b) < 0; }

}  // namespace

Bytes PackGenericNack(std::vector<uint16_t> seqs) {
  std::sort(seqs.begin(), seqs.end(), SeqLess);
  // A duplicate would have offset 0 from its PID, which ends the entry and would open a second one
  // for the same packet.
  seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
  Bytes fci;
  size_t i = 0;
  while (i < seqs.size() && fci.size() < kMaxNackEntries * kNackEntrySize) {
    const uint16_t pid = seqs[i++];
    uint16_t blp = 0;
    while (i < seqs.size()) {
      // The 16-bit subtraction stays right across the wrap: for 65534, 65535, 1 the PID is 65534,
      // the offsets are 1 and 3, and BLP becomes 0x0005. A number 17 or more ahead opens the next
      // entry.
      const uint16_t offset = static_cast<uint16_t>(seqs[i] - pid);
      if (offset < 1 || offset > 16) break;
      blp = static_cast<uint16_t>(blp | (1u << (offset - 1)));
      ++i;
    }
    Put16(fci, pid);
    Put16(fci, blp);
  }
  return fci;
}

std::vector<uint16_t> UnpackGenericNack(const uint8_t* fci, size_t len) {
  std::vector<uint16_t> seqs;
  if (fci == nullptr) return seqs;
  // at advances only while 4 bytes remain, so len - at cannot underflow. With len 10, entries at 0
  // and 4 are read and 2 bytes are left over.
  for (size_t at = 0; len - at >= kNackEntrySize && at < len; at += kNackEntrySize) {
    const uint16_t pid = Read16(fci + at);
    const uint16_t blp = Read16(fci + at + 2);
    seqs.push_back(pid);
    for (unsigned b = 0; b < 16; ++b) {
      if ((blp >> b) & 1u) seqs.push_back(static_cast<uint16_t>(pid + b + 1));
    }
  }
  return seqs;
}

Bytes BuildNackCompound(ITevRTCPStack* stack, uint32_t own_ssrc, uint32_t media_ssrc,
                        const std::vector<uint16_t>& seqs, const std::string& cname) {
  if (stack == nullptr || seqs.empty()) return Bytes();
  const Bytes fci = PackGenericNack(seqs);
  rtcp_report_block_t none{};
  unsigned char rr[8];
  int rr_len = sizeof(rr);
  // 12 bytes hold the RTCP header and both SSRCs. fb_len goes in as the capacity and comes back as
  // the length used, hence the resize.
  Bytes fb(12 + fci.size());
  int fb_len = static_cast<int>(fb.size());
  if (stack->BuildRRPacket(own_ssrc, &none, 0, rr, &rr_len) != 0 ||
      stack->BuildRTPFBPacket(own_ssrc, media_ssrc, kGenericNackFmt, fci.data(), static_cast<int>(fci.size()),
                              fb.data(), &fb_len) != 0) {
    return Bytes();
  }
  fb.resize(static_cast<size_t>(fb_len));
  return BuildCompound(stack, {Bytes(rr, rr + rr_len), BuildCnameSdes(stack, own_ssrc, cname), fb});
}

Bytes BuildLossRunsApp(ITevRTCPStack* stack, uint32_t own_ssrc, const LossRuns& runs) {
  if (stack == nullptr) return Bytes();
  uint8_t data[8];
  Write32(data, runs.lost);
  Write32(data + 4, runs.runs);
  unsigned char app[20];
  int app_len = sizeof(app);
  const auto* name = reinterpret_cast<const unsigned char*>(kLossRunsName);
  if (stack->BuildAPPPacket(own_ssrc, kLossRunsSubtype, name, data, sizeof(data), app, &app_len) != 0) {
    return Bytes();
  }
  return Bytes(app, app + app_len);
}

int FeedbackReader::OnRTCPPacket(const unsigned char* packet, int len) {
  SenderReportReader::OnRTCPPacket(packet, len);
  if (!stack_->IsValidPacket(packet, len)) return 0;
  const uint8_t type = stack_->GetPacketType(packet, len);
  if (type == kRtcpRtpfb) ReadNack(packet, len);
  if (type == kRtcpApp) ReadLossRuns(packet, len);
  return 0;
}

void FeedbackReader::ReadNack(const unsigned char* packet, int len) {
  uint32_t sender = 0, media = 0;
  const unsigned char* fci = nullptr;
  int fci_len = 0;
  if (stack_->GetRTPFBFormat(packet, len) != kGenericNackFmt || len < 12 ||
      stack_->GetFBSSRCs(packet, len, &sender, &media) != 0 || media != media_ssrc_ ||
      stack_->GetFBControlInfo(packet, len, &fci, &fci_len) != 0 || fci_len <= 0) {
    return;
  }
  const std::vector<uint16_t> seqs = UnpackGenericNack(fci, static_cast<size_t>(fci_len));
  nacks_received_ += 1;
  // Bounded like the NACK itself: what a peer asks beyond that is dropped.
  const size_t room = kMaxNackEntries * 17 > nacks_.size() ? kMaxNackEntries * 17 - nacks_.size() : 0;
  // With 1080 of at most 1088 numbers waiting, a NACK for 20 adds its first 8, yet it still counts
  // in nacks_received_.
  nacks_.insert(nacks_.end(), seqs.begin(), seqs.begin() + static_cast<std::ptrdiff_t>(std::min(room, seqs.size())));
}

void FeedbackReader::ReadLossRuns(const unsigned char* packet, int len) {
  unsigned char name[4];
  const unsigned char* data = nullptr;
  int data_len = 0;
  if (stack_->GetAPPSubtype(packet, len) != kLossRunsSubtype || len < 12 ||
      stack_->GetAPPName(packet, len, name) != 0 || std::memcmp(name, kLossRunsName, 4) != 0 ||
      stack_->GetAPPData(packet, len, &data, &data_len) != 0 || data_len < 8) {
    return;
  }
  runs_.lost = Read32(data);
  runs_.runs = Read32(data + 4);
  has_runs_ = true;
}

std::vector<uint16_t> FeedbackReader::TakeNacks() {
  std::vector<uint16_t> out;
  // The swap empties the queue, so the next NACK has the full room again.
  out.swap(nacks_);
  return out;
}

}  // namespace hostkit
