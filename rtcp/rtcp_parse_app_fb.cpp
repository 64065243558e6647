// Reading application-defined and feedback packets: a fixed 12-byte part,
// then a payload that runs up to len.
#include "rtcp_stack.h"

using tevrtp::ByteReader;
namespace rtcp = tevrtp::rtcp;

namespace {

constexpr std::size_t kFixedBytes = 12;

bool IsFeedbackType(std::uint8_t type) { return type == rtcp::kTypeRTPFB || type == rtcp::kTypePSFB; }

}  // namespace

// RFC 3550 section 6.7:
//  | V=2|P|subtype | PT=204 | length | SSRC/CSRC | name (4) | data ... |
int CTevRTCPStack::GetAPPName(const unsigned char* buf, int len, unsigned char* name) {
  if (!IsPacketOfType(buf, len, rtcp::kTypeAPP) || name == nullptr) return -1;
  return ByteReader::FromInt(buf, len).Copy(8, 4, name) ? 0 : -1;
}

int CTevRTCPStack::GetAPPData(const unsigned char* buf, int len, const unsigned char** data, int* dataLen) {
  if (!IsPacketOfType(buf, len, rtcp::kTypeAPP) || data == nullptr || dataLen == nullptr) return -1;
  if (static_cast<std::size_t>(len) < kFixedBytes) return -1;
  *dataLen = len - static_cast<int>(kFixedBytes);
  *data = buf + kFixedBytes;
  return 0;
}

// RFC 4585 section 6.1:
//  | V=2|P| FMT | PT=205/206 | length | SSRC of packet sender |
//  | SSRC of media source | FCI ... |
int CTevRTCPStack::GetFBSSRCs(const unsigned char* buf, int len, uint32_t* senderSsrc, uint32_t* mediaSsrc) {
  if (!IsFeedbackType(GetPacketType(buf, len)) || senderSsrc == nullptr || mediaSsrc == nullptr) return -1;
  const ByteReader r = ByteReader::FromInt(buf, len);
  std::uint32_t sender = 0;
  std::uint32_t media = 0;
  if (!ReadWord32(r, 4, &sender) || !ReadWord32(r, 8, &media)) return -1;
  *senderSsrc = sender;
  *mediaSsrc = media;
  return 0;
}

int CTevRTCPStack::GetFBControlInfo(const unsigned char* buf, int len, const unsigned char** fci, int* fciLen) {
  if (!IsFeedbackType(GetPacketType(buf, len)) || fci == nullptr || fciLen == nullptr) return -1;
  if (static_cast<std::size_t>(len) < kFixedBytes) return -1;
  *fciLen = len - static_cast<int>(kFixedBytes);
  *fci = buf + kFixedBytes;
  return 0;
}
