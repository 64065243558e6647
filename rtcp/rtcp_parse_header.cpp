// Header validation and the accessors that read one header field.
#include "rtcp_stack.h"

using tevrtp::ByteReader;
namespace rtcp = tevrtp::rtcp;

// RFC 3550 section 6.4.1 common header; see rtcp_header_fields.cpp.
//  |V=2|P|  count  |      PT       |            length             |
// A packet is usable when its whole header is there, it is version 2 of a
// type this library knows, the length it announces (counted as the form
// counts it) fits within len, and the form finds the rest sound. Requiring
// all 4 header bytes keeps the length read inside the buffer for any len.
bool CTevRTCPStack::IsValidPacket(const unsigned char* buf, int len) {
  const ByteReader r = ByteReader::FromInt(buf, len);
  if (buf == nullptr || !r.Has(0, rtcp::kHeaderBytes)) return false;
  if (ReadVersion(r) != 2) return false;
  const std::uint8_t type = ReadType(r);
  if (type < rtcp::kTypeSR || type > rtcp::kTypePSFB) return false;
  ByteReader body(nullptr, 0);
  return ReadableBody(r, &body);
}

bool CTevRTCPStack::ReadableBody(const ByteReader& r, ByteReader* body) const {
  const std::size_t bytes = Form().PacketBytes(ReadLength(r));
  if (bytes > r.size()) return false;
  std::size_t padBytes = 0;
  if (!Form().Padding(r, bytes, ReadPadding(r) == 1, &padBytes)) return false;
  *body = r.Sub(0, Form().BodyEnd(r.size(), bytes, padBytes));
  return true;
}

ByteReader CTevRTCPStack::Body(const unsigned char* buf, int len) const {
  const ByteReader r = ByteReader::FromInt(buf, len);
  ByteReader body(nullptr, 0);
  if (!r.Has(0, rtcp::kHeaderBytes) || !ReadableBody(r, &body)) return ByteReader(nullptr, 0);
  return body;
}

bool CTevRTCPStack::IsPacketOfType(const unsigned char* buf, int len, std::uint8_t type) {
  return IsValidPacket(buf, len) && ReadType(ByteReader::FromInt(buf, len)) == type;
}

std::uint8_t CTevRTCPStack::CountFieldOf(const unsigned char* buf, int len, std::uint8_t type) {
  return IsPacketOfType(buf, len, type) ? ReadCount(ByteReader::FromInt(buf, len)) : 0;
}

uint8_t CTevRTCPStack::GetPacketType(const unsigned char* buf, int len) {
  return IsValidPacket(buf, len) ? ReadType(ByteReader::FromInt(buf, len)) : 0;
}

// The sender's SSRC sits at offset 4 in SR, RR, APP and both feedback types;
// SDES and BYE carry a list of sources there instead.
uint32_t CTevRTCPStack::GetSenderSSRC(const unsigned char* buf, int len) {
  const std::uint8_t type = GetPacketType(buf, len);
  if (type == 0 || type == rtcp::kTypeSDES || type == rtcp::kTypeBYE) return 0;
  std::uint32_t ssrc = 0;
  ReadWord32(Body(buf, len), 4, &ssrc);
  return ssrc;
}

int CTevRTCPStack::GetReportCount(const unsigned char* buf, int len) {
  const std::uint8_t type = GetPacketType(buf, len);
  if (type != rtcp::kTypeSR && type != rtcp::kTypeRR) return 0;
  return ReadCount(ByteReader::FromInt(buf, len));
}

int CTevRTCPStack::GetSDESCount(const unsigned char* buf, int len) { return CountFieldOf(buf, len, rtcp::kTypeSDES); }

int CTevRTCPStack::GetBYECount(const unsigned char* buf, int len) { return CountFieldOf(buf, len, rtcp::kTypeBYE); }

uint8_t CTevRTCPStack::GetAPPSubtype(const unsigned char* buf, int len) {
  return CountFieldOf(buf, len, rtcp::kTypeAPP);
}

uint8_t CTevRTCPStack::GetRTPFBFormat(const unsigned char* buf, int len) {
  return CountFieldOf(buf, len, rtcp::kTypeRTPFB);
}

uint8_t CTevRTCPStack::GetPSFBFormat(const unsigned char* buf, int len) {
  return CountFieldOf(buf, len, rtcp::kTypePSFB);
}
