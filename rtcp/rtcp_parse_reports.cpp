// Reading sender and receiver reports.
#include "rtcp_stack.h"

using tevrtp::ByteReader;
namespace rtcp = tevrtp::rtcp;

namespace {

// Where the report blocks start: after the SSRC, and after the sender
// information in an SR.
std::size_t FirstBlockOffset(std::uint8_t type) {
  return rtcp::kHeaderBytes + 4u + (type == rtcp::kTypeSR ? rtcp::kSenderInfoBytes : 0u);
}

}  // namespace

// RFC 3550 sections 6.4.1 / 6.4.2:
//  | header | SSRC of sender | [sender info, SR only] | block 1 | ... | ext |
// Whole blocks are read while they fit within the body and the form's
// limit lasts (the capacity, and the report count in the RFC 3550 form).
int CTevRTCPStack::GetReportBlocks(const unsigned char* buf, int len, rtcp_report_block_t* blocks, int* count) {
  const std::uint8_t type = GetPacketType(buf, len);
  if (type != rtcp::kTypeSR && type != rtcp::kTypeRR) return -1;
  if (blocks == nullptr || count == nullptr || *count < 0) return -1;
  const ByteReader r = Body(buf, len);
  const int limit = Form().ListLimit(ReadCount(r), *count);
  std::size_t offset = FirstBlockOffset(type);
  int read = 0;
  while (read < limit && ReadReportBlock(r, offset, &blocks[read])) {
    ++read;
    offset += rtcp::kReportBlockBytes;
  }
  *count = read;
  return 0;
}

// RFC 3550 section 6.4.1, the 20 bytes of sender information at offset 8.
int CTevRTCPStack::GetSenderInfo(const unsigned char* buf, int len, rtcp_sender_info_t* info) {
  if (!IsPacketOfType(buf, len, rtcp::kTypeSR) || info == nullptr) return -1;
  return ReadSenderInfo(Body(buf, len), 8, info) ? 0 : -1;
}

// RFC 3550 section 6.4.1: profile-specific extensions follow the report
// blocks the header counts; everything from there to the end of the body
// (len here, the packet less its padding in the RFC 3550 form) is returned.
int CTevRTCPStack::GetReportExtension(const unsigned char* buf, int len, const unsigned char** ext, int* extLen) {
  const std::uint8_t type = GetPacketType(buf, len);
  if (type != rtcp::kTypeSR && type != rtcp::kTypeRR) return -1;
  if (ext == nullptr || extLen == nullptr) return -1;
  const ByteReader r = Body(buf, len);
  const std::size_t offset = FirstBlockOffset(type) + rtcp::kReportBlockBytes * ReadCount(r);
  if (r.size() <= offset) return -1;
  *extLen = static_cast<int>(r.size() - offset);
  *ext = r.data() + offset;
  return 0;
}
