// Sender and receiver reports.
#include "rtcp_stack.h"

using tevrtp::ByteWriter;
namespace rtcp = tevrtp::rtcp;

// RFC 3550 sections 6.4.1 (SR, PT=200) and 6.4.2 (RR, PT=201):
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|    RC   |   PT=SR/RR    |             length            |
//  |                         SSRC of sender                        |
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |            sender info (SR only, 20 bytes)                    |
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |            report block 1 ... RC (24 bytes each)              |
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
// A null senderInfo makes the receiver report.
int CTevRTCPStack::BuildReports(std::uint8_t type, uint32_t ssrc, const rtcp_sender_info_t* senderInfo,
                                const rtcp_report_block_t* blocks, int count, unsigned char* buf,
                                int* len) const {
  if (blocks == nullptr || buf == nullptr || len == nullptr || *len <= 0) return -1;
  // The five-bit report count could not describe the blocks behind it.
  if (count < 0 || count > rtcp::kMaxCount) return -1;
  const std::size_t firstBlock = rtcp::kHeaderBytes + 4u + (senderInfo ? rtcp::kSenderInfoBytes : 0u);
  const std::size_t required = firstBlock + rtcp::kReportBlockBytes * static_cast<std::size_t>(count);
  if (!HasRoom(len, required)) return -1;

  const ByteWriter w(buf, required);
  WriteHeader(w, static_cast<unsigned>(count), type);
  PutWord32(w, 4, ssrc);
  if (senderInfo) PutSenderInfo(w, 8, *senderInfo);
  for (int i = 0; i < count; ++i) {
    PutReportBlock(w, firstBlock + rtcp::kReportBlockBytes * static_cast<std::size_t>(i), blocks[i]);
  }
  SetLength(w, required);
  return 0;
}

int CTevRTCPStack::BuildSRPacket(uint32_t ssrc, const rtcp_sender_info_t* senderInfo,
                                 const rtcp_report_block_t* blocks, int count, unsigned char* buf, int* len) {
  // Without sender information the packet is a receiver report; the call
  // goes through the interface so an override of BuildRRPacket applies.
  if (senderInfo == nullptr) return BuildRRPacket(ssrc, blocks, count, buf, len);
  return BuildReports(rtcp::kTypeSR, ssrc, senderInfo, blocks, count, buf, len);
}

int CTevRTCPStack::BuildRRPacket(uint32_t ssrc, const rtcp_report_block_t* blocks, int count, unsigned char* buf,
                                 int* len) {
  return BuildReports(rtcp::kTypeRR, ssrc, nullptr, blocks, count, buf, len);
}
