// The H.265 RTP payload headers (RFC 7798): the two-byte NAL unit header,
// which also opens every payload, and the fragmentation unit's header. The
// units of an aggregation packet are laid out as in a STAP-A payload
// (h264_payload_headers.h) behind the two-byte payload header. Sessions
// send and read no DONL fields (sprop-max-don-diff 0).
#ifndef TEVRTP_PACKET_H265_PAYLOAD_HEADERS_H
#define TEVRTP_PACKET_H265_PAYLOAD_HEADERS_H

#include <cstddef>
#include <cstdint>

#include "wire_bytes.h"

namespace tevrtp {
namespace h265 {

/*
 * RFC 7798 section 1.1.4, the NAL unit header (and the payload header of
 * every packet):
 * +---------------+---------------+
 * |0|1|2|3|4|5|6|7|0|1|2|3|4|5|6|7|
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |F|   Type    |  LayerId  | TID |
 * +-------------+-----------------+
 */
constexpr std::size_t kNalHeaderSize = 2;
constexpr std::uint8_t kNalTypeAp = 48;
constexpr std::uint8_t kNalTypeFu = 49;
constexpr std::uint8_t kNalTypePaci = 50;
// Types 0 to 47 are NAL units of their own: a single NAL unit packet.
constexpr std::uint8_t kLastUnitType = 47;

struct NalHeader {
  std::uint8_t b0 = 0;
  std::uint8_t b1 = 0;

  bool forbidden() const { return (b0 & 0x80) != 0; }
  std::uint8_t type() const { return static_cast<std::uint8_t>((b0 >> 1) & 0x3F); }
  unsigned layer_id() const { return static_cast<unsigned>(((b0 & 0x01) << 5) | (b1 >> 3)); }
  unsigned tid() const { return b1 & 0x07u; }

  static NalHeader Make(bool forbidden, std::uint8_t type, unsigned layer_id, unsigned tid) {
    NalHeader h;
    h.b0 = static_cast<std::uint8_t>((forbidden ? 0x80 : 0) | ((type & 0x3F) << 1) | ((layer_id >> 5) & 0x01));
    h.b1 = static_cast<std::uint8_t>(((layer_id & 0x1F) << 3) | (tid & 0x07));
    return h;
  }
  // The same F, LayerId and TID under another type: the payload header of
  // a packet that wraps this unit.
  NalHeader WithType(std::uint8_t type) const { return Make(forbidden(), type, layer_id(), tid()); }
  // Reads the first two bytes; false when there are fewer.
  static bool Read(const ByteReader& bytes, NalHeader* out) {
    return bytes.U8(0, &out->b0) && bytes.U8(1, &out->b1);
  }
};

/*
 * RFC 7798 section 4.4.3, the fragmentation unit: payload header (type
 * 49), FU header, then the fragment.
 * +---------------+---------------+---------------+
 * |F|   Type    |  LayerId  | TID |S|E|  FuType   |
 * +---------------+---------------+---------------+
 * S marks the first fragment, E the last; FuType is the fragmented unit's
 * type, whose header the receiver rebuilds from the payload header's F,
 * LayerId and TID. A payload of fewer than 3 bytes gives a view that is
 * not whole, reads 0 and has no fragment.
 */
class FuHeader {
 public:
  static constexpr std::size_t kSize = 3;
  static constexpr std::uint8_t kStartBit = 0x80;
  static constexpr std::uint8_t kEndBit = 0x40;

  explicit FuHeader(ByteReader payload) : payload_(payload) {}

  bool whole() const { return payload_.size() >= kSize; }
  std::uint8_t fu_header() const { return whole() ? payload_.U8Or0(2) : 0; }
  bool start() const { return (fu_header() & kStartBit) != 0; }
  bool end() const { return (fu_header() & kEndBit) != 0; }
  NalHeader unit_header() const {
    NalHeader payload_header;
    if (!whole() || !NalHeader::Read(payload_, &payload_header)) return NalHeader{};
    return payload_header.WithType(static_cast<std::uint8_t>(fu_header() & 0x3F));
  }
  ByteReader fragment() const { return whole() ? payload_.From(kSize) : ByteReader(nullptr, 0); }

  // Writes the payload header and FU header for a fragment of the unit
  // whose header is unit; false, nothing written, without room for them.
  static bool Write(const ByteWriter& out, NalHeader unit, bool start, bool end) {
    if (!out.Has(0, kSize)) return false;
    const NalHeader wrapper = unit.WithType(kNalTypeFu);
    std::uint8_t fu = unit.type();
    if (start) fu |= kStartBit;
    if (end) fu |= kEndBit;
    out.U8(0, wrapper.b0);
    out.U8(1, wrapper.b1);
    out.U8(2, fu);
    return true;
  }

 private:
  ByteReader payload_;
};

// The payload header of an aggregation packet (RFC 7798 section 4.4.2):
// F set when any unit's is, LayerId and TID the lowest of the units'.
// Folded unit by unit from the first unit's header.
inline NalHeader FoldAggregationHeader(bool first, NalHeader sofar, NalHeader unit) {
  if (first) return unit.WithType(kNalTypeAp);
  const unsigned layer = unit.layer_id() < sofar.layer_id() ? unit.layer_id() : sofar.layer_id();
  const unsigned tid = unit.tid() < sofar.tid() ? unit.tid() : sofar.tid();
  return NalHeader::Make(sofar.forbidden() || unit.forbidden(), kNalTypeAp, layer, tid);
}

}  // namespace h265
}  // namespace tevrtp

#endif  // TEVRTP_PACKET_H265_PAYLOAD_HEADERS_H
