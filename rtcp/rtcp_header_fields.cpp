// RFC 3550 section 6.4.1: the common header every RTCP packet starts with.
//
//   0                   1                   2                   3
//   0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|  count  |      PT       |            length             |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// The count is the report or source count, the APP subtype or the feedback
// FMT. How the length field counts words depends on the wire form.
#include "rtcp_stack.h"

#include <cassert>

using tevrtp::ByteReader;
using tevrtp::ByteWriter;

namespace {

std::uint8_t FirstByte(const ByteReader& r) { return r.U8Or0(0); }

}  // namespace

void CTevRTCPStack::SetVersion(const ByteWriter& w, unsigned value) {
  w.Bits(0, 0xC0u, static_cast<std::uint8_t>((value & 0x3u) << 6));
}

void CTevRTCPStack::SetCount(const ByteWriter& w, unsigned value) {
  w.Bits(0, 0x1Fu, static_cast<std::uint8_t>(value));
}

void CTevRTCPStack::SetType(const ByteWriter& w, std::uint8_t value) { w.U8(1, value); }

void CTevRTCPStack::SetLength(const ByteWriter& w, std::size_t byteCount) const {
  assert(byteCount >= tevrtp::rtcp::kHeaderBytes && byteCount <= Form().MaxPacketBytes() &&
         "callers refuse packets the field cannot express");
  w.U16(2, Form().LengthField(byteCount));
}

std::uint8_t CTevRTCPStack::ReadVersion(const ByteReader& r) { return FirstByte(r) >> 6; }

std::uint8_t CTevRTCPStack::ReadPadding(const ByteReader& r) { return (FirstByte(r) >> 5) & 0x1u; }

std::uint8_t CTevRTCPStack::ReadCount(const ByteReader& r) { return FirstByte(r) & 0x1Fu; }

std::uint8_t CTevRTCPStack::ReadType(const ByteReader& r) {
  std::uint8_t type = 0;
  r.U8(1, &type);
  return type;
}

std::uint16_t CTevRTCPStack::ReadLength(const ByteReader& r) {
  std::uint16_t words = 0;
  r.U16(2, &words);
  return words;
}

void CTevRTCPStack::WriteHeader(const ByteWriter& w, unsigned count, std::uint8_t type) {
  // Start from a clean byte (padding clear): the host's buffer may hold
  // anything.
  w.U8(0, 0);
  SetVersion(w, 2);
  SetCount(w, count);
  SetType(w, type);
}
