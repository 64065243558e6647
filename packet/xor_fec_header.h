// The XOR FEC header (RFC 2733) of a parity packet, read and written
// through one view.
#ifndef TEVRTP_PACKET_XOR_FEC_HEADER_H
#define TEVRTP_PACKET_XOR_FEC_HEADER_H

#include <cstddef>
#include <cstdint>

#include "rtp_fixed_header.h"
#include "wire_bytes.h"

namespace tevrtp {
namespace rtp {

constexpr std::size_t kXorFecHeaderSize = 12;
// Bits of the mask: bit (kXorMaskFirstBit >> i) stands for SN base + i.
constexpr int kXorMaskBits = 24;
constexpr std::uint32_t kXorMaskFirstBit = 0x800000;

/*
 * RFC 2733 section 3.2, right behind the parity packet's 12-byte RTP header
 * (which carries no CSRC list or extension: its CC, X, P and M carry
 * recovery values):
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |      SN base                  |        length recovery        |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |E| PT recovery |                    mask                       |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |                          TS recovery                          |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 *
 * Made from the packet's bytes (In): the view is empty unless the packet
 * bytes hold all 24 bytes of RTP and FEC header. An empty view reads 0 and
 * takes no write.
 */
class XorFecHeader {
 public:
  static XorFecHeader In(ByteReader packet) {
    return XorFecHeader(packet.Sub(kFixedHeaderSize, kXorFecHeaderSize), ByteWriter(nullptr, 0));
  }
  static XorFecHeader In(ByteWriter packet) {
    const ByteWriter header = packet.Sub(kFixedHeaderSize, kXorFecHeaderSize);
    return XorFecHeader(header.Reader(), header);
  }

  bool whole() const { return r_.size() == kXorFecHeaderSize; }
  std::uint16_t sn_base() const { return r_.U16Or0(0); }
  std::uint16_t length_recovery() const { return r_.U16Or0(2); }
  bool extension() const { return (r_.U8Or0(4) & kExtensionBit) != 0; }
  std::uint8_t pt_recovery() const { return r_.U8Or0(4) & kPayloadTypeMask; }
  std::uint32_t mask() const { return r_.U24Or0(5); }
  std::uint32_t ts_recovery() const { return r_.U32Or0(8); }
  // Whether SN base + i is protected (0 <= i < 24).
  bool protects(int i) const { return (mask() & (kXorMaskFirstBit >> i)) != 0; }

  bool set_sn_base(std::uint16_t v) { return w_.U16(0, v); }
  bool set_length_recovery(std::uint16_t v) { return w_.U16(2, v); }
  bool set_extension(bool on) { return w_.Bits(4, kExtensionBit, on ? kExtensionBit : 0); }
  // Keeps the E bit.
  bool set_pt_recovery(std::uint8_t pt) { return w_.Bits(4, kPayloadTypeMask, pt); }
  bool set_mask(std::uint32_t mask) { return w_.U24(5, mask & 0xFFFFFF); }
  bool set_ts_recovery(std::uint32_t ts) { return w_.U32(8, ts); }

 private:
  static constexpr std::uint8_t kExtensionBit = 0x80;
  static constexpr std::uint8_t kPayloadTypeMask = 0x7F;

  XorFecHeader(ByteReader r, ByteWriter w) : r_(r), w_(w) {}

  ByteReader r_;
  ByteWriter w_;
};

}  // namespace rtp
}  // namespace tevrtp

#endif  // TEVRTP_PACKET_XOR_FEC_HEADER_H
