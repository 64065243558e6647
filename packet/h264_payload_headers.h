// The H.264 RTP payload headers (RFC 6184): the NAL unit header byte, the
// FU-A indicator and header, and the units of a STAP-A payload, each read
// and written through one view.
#ifndef TEVRTP_PACKET_H264_PAYLOAD_HEADERS_H
#define TEVRTP_PACKET_H264_PAYLOAD_HEADERS_H

#include <cstddef>
#include <cstdint>

#include "wire_bytes.h"

namespace tevrtp {
namespace h264 {

/*
 * RFC 6184 section 1.3, the NAL unit header (and the first byte of every
 * payload: single NAL unit, STAP-A and FU indicator alike):
 * +---------------+
 * |0|1|2|3|4|5|6|7|
 * +-+-+-+-+-+-+-+-+
 * |F|NRI|  Type   |
 * +---------------+
 */
constexpr std::uint8_t kNalTypeMask = 0x1F;
constexpr std::uint8_t kForbiddenAndNriMask = 0xE0;
constexpr std::uint8_t kNalTypeStapA = 24;
constexpr std::uint8_t kNalTypeFuA = 28;

inline std::uint8_t NalType(std::uint8_t header) { return header & kNalTypeMask; }
// The header byte of a payload that wraps a unit of this header: the unit's
// F and NRI with the payload's own type.
inline std::uint8_t WrapperHeader(std::uint8_t unit_header, std::uint8_t type) {
  return static_cast<std::uint8_t>((unit_header & kForbiddenAndNriMask) | (type & kNalTypeMask));
}

/*
 * RFC 6184 section 5.8, FU-A: indicator, FU header, then the fragment.
 * +---------------+---------------+
 * |0|1|2|3|4|5|6|7|0|1|2|3|4|5|6|7|
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |F|NRI|  Type   |S|E|R|  Type   |
 * +---------------+---------------+
 *   FU indicator     FU header
 * The indicator's type is 28; the FU header's is the fragmented unit's. S
 * marks the first fragment, E the last. Made from the payload bytes: a
 * payload of fewer than 2 bytes gives a view that is not whole, reads 0
 * and has no fragment.
 */
class FuAHeader {
 public:
  static constexpr std::size_t kSize = 2;
  static constexpr std::uint8_t kStartBit = 0x80;
  static constexpr std::uint8_t kEndBit = 0x40;

  explicit FuAHeader(ByteReader payload) : payload_(payload) {}

  bool whole() const { return payload_.size() >= kSize; }
  std::uint8_t indicator() const { return whole() ? payload_.U8Or0(0) : 0; }
  std::uint8_t header() const { return whole() ? payload_.U8Or0(1) : 0; }
  bool start() const { return (header() & kStartBit) != 0; }
  bool end() const { return (header() & kEndBit) != 0; }
  // The fragmented unit's own header byte, rebuilt from the two.
  std::uint8_t unit_header() const { return WrapperHeader(indicator(), header()); }
  ByteReader fragment() const { return whole() ? payload_.From(kSize) : ByteReader(nullptr, 0); }

  // Writes indicator and FU header for a fragment of the unit whose header
  // byte is unit_header; false, nothing written, without room for both.
  static bool Write(const ByteWriter& out, std::uint8_t unit_header, bool start, bool end) {
    if (!out.Has(0, kSize)) return false;
    std::uint8_t fu = NalType(unit_header);
    if (start) fu |= kStartBit;
    if (end) fu |= kEndBit;
    out.U8(0, WrapperHeader(unit_header, kNalTypeFuA));
    out.U8(1, fu);
    return true;
  }

 private:
  ByteReader payload_;
};

/*
 * RFC 6184 section 5.7.1, STAP-A: behind the one-byte STAP-A header, units
 * as a 16-bit size and that many bytes, the unit's own header first:
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |STAP-A NAL HDR |         NALU 1 Size           | NALU 1 HDR    |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |                         NALU 1 Data ...                       |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 *
 * Reads the units of one payload in order. A unit needs its size field and
 * at least one byte: fewer than 3 bytes left is a truncated tail. A size
 * field that claims more than is left gives the rest, marked cut.
 */
class StapAReader {
 public:
  static constexpr std::size_t kSizeFieldSize = 2;
  static constexpr std::size_t kMinUnitSize = kSizeFieldSize + 1;

  enum class Step { kEnd, kTruncated, kUnit, kEmptyUnit };

  // payload: the whole STAP-A payload, header byte included. The units of
  // an H.265 aggregation packet are laid out alike behind its two-byte
  // payload header (header_bytes 2).
  explicit StapAReader(ByteReader payload, std::size_t header_bytes = 1) : cursor_(payload) {
    cursor_.Skip(header_bytes);
  }

  // The bytes not yet read (the header byte never counts).
  std::size_t remaining() const { return cursor_.remaining(); }
  // The size field the last kUnit or kEmptyUnit step read: more than the
  // unit's bytes when it was cut.
  std::uint16_t size_field() const { return size_field_; }

  // kUnit: *unit holds the next unit, *cut tells whether its size field
  // claimed more. kEmptyUnit: a size field of 0, read and passed. kEnd:
  // nothing left. kTruncated: a tail too short for a unit, left unread.
  Step Next(ByteReader* unit, bool* cut) {
    if (remaining() == 0) return Step::kEnd;
    std::uint16_t size = 0;
    if (remaining() < kMinUnitSize || !cursor_.U16(&size)) return Step::kTruncated;
    size_field_ = size;
    *cut = size > remaining();
    cursor_.Bytes(*cut ? remaining() : size, unit);
    return size == 0 ? Step::kEmptyUnit : Step::kUnit;
  }

  // Appends one unit (header byte first) behind the cursor; false, nothing
  // written, when it does not fit or its size does not fit the field.
  static bool Append(WriteCursor& out, const std::uint8_t* unit, std::size_t len) {
    if (len > 0xFFFF || out.remaining() < kSizeFieldSize || len > out.remaining() - kSizeFieldSize)
      return false;
    out.U16(static_cast<std::uint16_t>(len));
    out.Copy(unit, len);
    return true;
  }

 private:
  ReadCursor cursor_;
  std::uint16_t size_field_ = 0;
};

}  // namespace h264
}  // namespace tevrtp

#endif  // TEVRTP_PACKET_H264_PAYLOAD_HEADERS_H
