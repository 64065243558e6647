/*
 * Wraps a media packet for the RTX stream and restores it. Both directions find the end of the
 * header with RtpHeaderSize, insert or remove the two OSN bytes there, and then let Restamp
 * overwrite the fields that differ between the streams.
 */
#include "rtx_packet.h"

#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr size_t kFixedHeader = 12;
constexpr size_t kOsnSize = 2;

void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Payload type (keeping the marker bit), sequence number and SSRC.
void Restamp(Bytes& packet, uint8_t pt, uint16_t seq, uint32_t ssrc) {
  packet[1] = static_cast<uint8_t>((packet[1] & 0x80) | (pt & 0x7F));
  Write16(packet.data() + 2, seq);
  Write32(packet.data() + 8, ssrc);
}

}  // namespace

size_t RtpHeaderSize(const uint8_t* packet, size_t len) {
  if (packet == nullptr || len < kFixedHeader) return 0;
  // The low four bits count CSRC entries of 4 bytes, and bit 0x10 announces an extension. With a
  // first byte of 0x92 and an extension of 1 word, the size is 12 + 8 + 4 + 4 = 28. Each length is
  // checked before it is subtracted, so nothing underflows.
  size_t header = kFixedHeader + 4 * static_cast<size_t>(packet[0] & 0x0F);
  if (header > len) return 0;
  if ((packet[0] & 0x10) != 0) {
    if (len - header < 4) return 0;
    const size_t words = Read16(packet + header + 2);
    if (len - header - 4 < 4 * words) return 0;
    header += 4 + 4 * words;
  }
  return header;
}

Bytes BuildRtxPacket(const Bytes& original, uint16_t rtx_seq, uint8_t rtx_pt, uint32_t rtx_ssrc) {
  const size_t header = RtpHeaderSize(original.data(), original.size());
  if (header == 0) return Bytes();
  Bytes rtx;
  rtx.reserve(original.size() + kOsnSize);
  rtx.insert(rtx.end(), original.begin(), original.begin() + static_cast<std::ptrdiff_t>(header));
  rtx.push_back(original[2]);  // OSN: the original sequence number, as it was on the wire
  rtx.push_back(original[3]);
  rtx.insert(rtx.end(), original.begin() + static_cast<std::ptrdiff_t>(header), original.end());
  Restamp(rtx, rtx_pt, rtx_seq, rtx_ssrc);
  return rtx;
}

bool RtxOriginalSeq(const uint8_t* data, size_t len, uint16_t& osn) {
  const size_t header = RtpHeaderSize(data, len);
  if (header == 0 || len - header < kOsnSize) return false;
  osn = Read16(data + header);
  return true;
}

bool UnwrapRtxPacket(const uint8_t* data, size_t len, uint8_t media_pt, uint32_t media_ssrc, Bytes& out) {
  uint16_t osn = 0;
  if (!RtxOriginalSeq(data, len, osn)) return false;
  const size_t header = RtpHeaderSize(data, len);
  // data must not point into out, which is overwritten while data is still being read.
  out.assign(data, data + header);
  out.insert(out.end(), data + header + kOsnSize, data + len);
  Restamp(out, media_pt, osn, media_ssrc);
  return true;
}

}  // namespace hostkit
