// The RTP fixed header and CSRC list, read and written through one view.
#ifndef TEVRTP_PACKET_RTP_FIXED_HEADER_H
#define TEVRTP_PACKET_RTP_FIXED_HEADER_H

#include <cstddef>
#include <cstdint>

#include "wire_bytes.h"

namespace tevrtp {
namespace rtp {

constexpr std::size_t kFixedHeaderSize = 12;
constexpr std::size_t kCsrcSize = 4;
constexpr int kMaxCsrcCount = 15;
// The profile and length words in front of the extension data.
constexpr std::size_t kExtensionHeaderSize = 4;
// The most a header can put in front of its extension data.
constexpr std::size_t kMaxHeaderPrefix =
    kFixedHeaderSize + kCsrcSize * kMaxCsrcCount + kExtensionHeaderSize;

/*
 * RFC 3550 section 5.1:
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |V=2|P|X|  CC   |M|     PT      |       sequence number         |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |                           timestamp                           |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |           synchronization source (SSRC) identifier            |
 * +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
 * |            contributing source (CSRC) identifiers             |
 * |                             ....                              |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * | defined by profile (5.3.1)    |           length              |  when X
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 *
 * Over the bytes of a packet from its first byte. A field outside the
 * view reads as 0 and takes no write (setters then return false); a view
 * made from a ByteReader takes no writes at all.
 */
class FixedHeader {
 public:
  explicit FixedHeader(ByteReader bytes) : r_(bytes), w_(nullptr, 0) {}
  explicit FixedHeader(ByteWriter bytes) : r_(bytes.Reader()), w_(bytes) {}

  std::uint8_t version() const { return r_.U8Or0(0) >> 6; }
  bool padding() const { return (r_.U8Or0(0) & kPaddingBit) != 0; }
  bool extension() const { return (r_.U8Or0(0) & kExtensionBit) != 0; }
  int csrc_count() const { return r_.U8Or0(0) & kCsrcCountMask; }
  bool marker() const { return (r_.U8Or0(1) & kMarkerBit) != 0; }
  std::uint8_t payload_type() const { return r_.U8Or0(1) & kPayloadTypeMask; }
  std::uint16_t sequence_number() const { return r_.U16Or0(2); }
  std::uint32_t timestamp() const { return r_.U32Or0(4); }
  std::uint32_t ssrc() const { return r_.U32Or0(8); }
  std::uint32_t csrc(int i) const { return i < 0 ? 0 : r_.U32Or0(CsrcOffset(i)); }

  // Where CSRC i sits, and where the list of csrc_count() entries ends.
  static std::size_t CsrcOffset(int i) { return kFixedHeaderSize + kCsrcSize * static_cast<std::size_t>(i); }
  std::size_t csrc_end() const { return CsrcOffset(csrc_count()); }
  // The extension's length in words (0 without X).
  std::uint16_t extension_words() const { return extension() ? r_.U16Or0(csrc_end() + 2) : 0; }
  // 12 + 4 * CC, plus 4 + 4 * length with X, the extension part taken
  // modulo 65536: the rule works on 16 bits.
  int header_size() const {
    int size = static_cast<int>(csrc_end());
    if (extension()) size += (4 + 4 * extension_words()) & 0xFFFF;
    return size;
  }
  // Whether the header size covers the CSRC list and, with X, the
  // extension's own 4 bytes. An extension length of 0x3FFF, 0x7FFF, 0xBFFF
  // or 0xFFFF wraps the extension part to 0 and fails this.
  bool covers_its_fields() const {
    const std::size_t minimum = csrc_end() + (extension() ? kExtensionHeaderSize : 0);
    return static_cast<std::size_t>(header_size()) >= minimum;
  }

  bool set_version(unsigned v) { return w_.Bits(0, 0xC0, static_cast<std::uint8_t>((v & 3) << 6)); }
  bool set_padding(bool on) { return w_.Bits(0, kPaddingBit, on ? kPaddingBit : 0); }
  bool set_extension(bool on) { return w_.Bits(0, kExtensionBit, on ? kExtensionBit : 0); }
  bool set_csrc_count(int n) { return w_.Bits(0, kCsrcCountMask, static_cast<std::uint8_t>(n)); }
  bool set_marker(bool on) { return w_.Bits(1, kMarkerBit, on ? kMarkerBit : 0); }
  bool set_payload_type(unsigned pt) { return w_.Bits(1, kPayloadTypeMask, static_cast<std::uint8_t>(pt)); }
  bool set_sequence_number(std::uint16_t seq) { return w_.U16(2, seq); }
  bool set_timestamp(std::uint32_t ts) { return w_.U32(4, ts); }
  bool set_ssrc(std::uint32_t ssrc) { return w_.U32(8, ssrc); }
  bool set_csrc(int i, std::uint32_t csrc) { return i >= 0 && w_.U32(CsrcOffset(i), csrc); }

 private:
  static constexpr std::uint8_t kPaddingBit = 0x20;
  static constexpr std::uint8_t kExtensionBit = 0x10;
  static constexpr std::uint8_t kCsrcCountMask = 0x0F;
  static constexpr std::uint8_t kMarkerBit = 0x80;
  static constexpr std::uint8_t kPayloadTypeMask = 0x7F;

  ByteReader r_;
  ByteWriter w_;
};

}  // namespace rtp
}  // namespace tevrtp

#endif  // TEVRTP_PACKET_RTP_FIXED_HEADER_H
