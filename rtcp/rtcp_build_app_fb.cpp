// Application-defined and feedback packets: a fixed 12-byte part followed by
// a payload of whole 32-bit words.
#include "rtcp_stack.h"

using tevrtp::ByteWriter;
namespace rtcp = tevrtp::rtcp;

namespace {

constexpr std::size_t kFixedBytes = 12;

}  // namespace

// A payload the length field can count exactly: whole words, and a packet
// no longer than the 16-bit word count can express.
bool CTevRTCPStack::IsWordPayload(std::size_t fixedBytes, int payloadLen) const {
  return payloadLen >= 0 && payloadLen % 4 == 0 &&
         static_cast<std::size_t>(payloadLen) <= Form().MaxPacketBytes() - fixedBytes;
}

// RFC 3550 section 6.7 (APP, PT=204):
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P| subtype |   PT=APP=204  |             length            |
//  |                           SSRC/CSRC                           |
//  |                          name (ASCII)                         |
//  |                   application-dependent data                ...
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
int CTevRTCPStack::BuildAPPPacket(uint32_t ssrc, uint8_t subtype, const unsigned char* name,
                                  const unsigned char* data, int dataLen, unsigned char* buf, int* len) {
  if (name == nullptr || data == nullptr || buf == nullptr || len == nullptr || *len <= 0) return -1;
  // RFC 3550 requires the data to be a multiple of 32 bits long.
  if (!IsWordPayload(kFixedBytes, dataLen)) return -1;
  const std::size_t required = kFixedBytes + static_cast<std::size_t>(dataLen);
  if (!HasRoom(len, required)) return -1;

  const ByteWriter w(buf, required);
  WriteHeader(w, subtype, rtcp::kTypeAPP);
  SetLength(w, required);
  PutWord32(w, 4, ssrc);
  w.Copy(8, name, 4);
  w.Copy(kFixedBytes, data, static_cast<std::size_t>(dataLen));
  return 0;
}

// RFC 4585 section 6.1 (RTPFB, PT=205; PSFB, PT=206):
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|   FMT   |       PT      |          length               |
//  |                  SSRC of packet sender                        |
//  |                  SSRC of media source                         |
//  :            Feedback Control Information (FCI)                 :
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
int CTevRTCPStack::BuildFeedback(std::uint8_t type, uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt,
                                 const unsigned char* fci, int fciLen, unsigned char* buf, int* len) const {
  if (buf == nullptr || len == nullptr || *len <= 0) return -1;
  // The FCI is counted in words; a null fci can only stand for none.
  if (!IsWordPayload(kFixedBytes, fciLen) || (fci == nullptr && fciLen > 0)) return -1;
  const std::size_t required = kFixedBytes + static_cast<std::size_t>(fciLen);
  if (!HasRoom(len, required)) return -1;

  const ByteWriter w(buf, required);
  WriteHeader(w, fmt, type);
  SetLength(w, required);
  PutWord32(w, 4, senderSsrc);
  PutWord32(w, 8, mediaSsrc);
  if (fci != nullptr) w.Copy(kFixedBytes, fci, static_cast<std::size_t>(fciLen));
  return 0;
}

int CTevRTCPStack::BuildRTPFBPacket(uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt, const unsigned char* fci,
                                    int fciLen, unsigned char* buf, int* len) {
  return BuildFeedback(rtcp::kTypeRTPFB, senderSsrc, mediaSsrc, fmt, fci, fciLen, buf, len);
}

int CTevRTCPStack::BuildPSFBPacket(uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt, const unsigned char* fci,
                                   int fciLen, unsigned char* buf, int* len) {
  return BuildFeedback(rtcp::kTypePSFB, senderSsrc, mediaSsrc, fmt, fci, fciLen, buf, len);
}
