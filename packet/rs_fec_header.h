// The RS FEC header of a Reed-Solomon parity packet and the length code
// beside it, read and written through one view.
#ifndef TEVRTP_PACKET_RS_FEC_HEADER_H
#define TEVRTP_PACKET_RS_FEC_HEADER_H

#include <cstddef>
#include <cstdint>

#include "network_order.h"
#include "wire_bytes.h"

namespace tevrtp {
namespace rtp {

constexpr std::size_t kRsFecHeaderSize = 8;

/*
 * At the payload pointer of the parity packet, wherever its own RTP header
 * rules (CC, X) put it; the parity block follows:
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |     SN base of the block      |        length recovery        |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * | index j (< m) | parities (m)  |  sources (k)  |   reserved    |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |                 parity block j of the k media packets ...     |
 *
 * The packet classes name the fields rs_sequence_number_base,
 * rs_recover_length, rs_index, rs_count and rs_mask (which holds k).
 * Length recovery carries the low 16 bits of parity j of the length code
 * below. Made from the payload bytes (At): the view is empty unless they
 * hold all 8 bytes; an empty view reads 0 and takes no write.
 */
class RsFecHeader {
 public:
  static RsFecHeader At(ByteReader payload) {
    return RsFecHeader(payload.Sub(0, kRsFecHeaderSize), ByteWriter(nullptr, 0));
  }
  static RsFecHeader At(ByteWriter payload) {
    const ByteWriter header = payload.Sub(0, kRsFecHeaderSize);
    return RsFecHeader(header.Reader(), header);
  }
  // The parity block behind the header; empty when the header is not whole.
  static ByteReader ParityBlock(ByteReader payload) {
    return payload.size() < kRsFecHeaderSize ? ByteReader(nullptr, 0) : payload.From(kRsFecHeaderSize);
  }

  bool whole() const { return r_.size() == kRsFecHeaderSize; }
  std::uint16_t sn_base() const { return r_.U16Or0(0); }
  std::uint16_t length_recovery() const { return r_.U16Or0(2); }
  std::uint8_t index() const { return r_.U8Or0(4); }
  std::uint8_t parity_count() const { return r_.U8Or0(5); }
  std::uint8_t source_count() const { return r_.U8Or0(6); }

  bool set_sn_base(std::uint16_t v) { return w_.U16(0, v); }
  bool set_length_recovery(std::uint16_t v) { return w_.U16(2, v); }
  bool set_index(std::uint8_t j) { return w_.U8(4, j); }
  bool set_parity_count(std::uint8_t m) { return w_.U8(5, m); }
  bool set_source_count(std::uint8_t k) { return w_.U8(6, k); }

 private:
  RsFecHeader(ByteReader r, ByteWriter w) : r_(r), w_(w) {}

  ByteReader r_;
  ByteWriter w_;
};

// The length code: every media packet size of a block, as a 4-byte source
// vector (bits 7-0 first), goes through a second code of the same k and m,
// so that a rebuilt packet can be cut from the zero padding of the longest.
// Sizes stay below 65536, so the upper two bytes of every vector, parities
// included, are zero: a parity vector travels as its low two bytes, the
// length recovery field.
constexpr std::size_t kRsLengthBlockSize = 4;

inline void StoreRsLengthBlock(std::uint8_t* block, std::uint32_t size) { StoreLE32(block, size); }
inline std::uint32_t LoadRsLengthBlock(const std::uint8_t* block) { return LoadLE32(block); }

}  // namespace rtp
}  // namespace tevrtp

#endif  // TEVRTP_PACKET_RS_FEC_HEADER_H
