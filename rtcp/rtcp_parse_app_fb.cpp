// Reading application-defined and feedback packets: a fixed 12-byte part,
// then a payload that runs to the end of what the form lets the accessors read.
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
  return Body(buf, len).Copy(8, 4, name) ? 0 : -1;
}

namespace {

// The bytes after the fixed part, as a view into the caller's packet.
int PayloadAfterFixedPart(const ByteReader& body, const unsigned char** payload, int* payloadLen) {
  if (body.size() < kFixedBytes) return -1;
  *payloadLen = static_cast<int>(body.size() - kFixedBytes);
  *payload = body.data() + kFixedBytes;
  return 0;
}

}  // namespace

int CTevRTCPStack::GetAPPData(const unsigned char* buf, int len, const unsigned char** data, int* dataLen) {
  if (!IsPacketOfType(buf, len, rtcp::kTypeAPP) || data == nullptr || dataLen == nullptr) return -1;
  return PayloadAfterFixedPart(Body(buf, len), data, dataLen);
}

// RFC 4585 section 6.1:
//  | V=2|P| FMT | PT=205/206 | length | SSRC of packet sender |
//  | SSRC of media source | FCI ... |
int CTevRTCPStack::GetFBSSRCs(const unsigned char* buf, int len, uint32_t* senderSsrc, uint32_t* mediaSsrc) {
  if (!IsFeedbackType(GetPacketType(buf, len)) || senderSsrc == nullptr || mediaSsrc == nullptr) return -1;
  const ByteReader r = Body(buf, len);
  std::uint32_t sender = 0;
  std::uint32_t media = 0;
  if (!ReadWord32(r, 4, &sender) || !ReadWord32(r, 8, &media)) return -1;
  *senderSsrc = sender;
  *mediaSsrc = media;
  return 0;
}

int CTevRTCPStack::GetFBControlInfo(const unsigned char* buf, int len, const unsigned char** fci, int* fciLen) {
  if (!IsFeedbackType(GetPacketType(buf, len)) || fci == nullptr || fciLen == nullptr) return -1;
  return PayloadAfterFixedPart(Body(buf, len), fci, fciLen);
}
