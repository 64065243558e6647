// How a stack spells RTCP on the wire. Both forms share every field layout;
// they differ only in how a packet's length is counted, how an SDES item
// list ends, and how much of a received packet the accessors trust. Each
// stack owns one form for its whole life and asks it at those points only.
#ifndef TEVRTP_RTCP_WIRE_FORM_H
#define TEVRTP_RTCP_WIRE_FORM_H

#include <cstddef>
#include <cstdint>

#include "wire_bytes.h"

namespace tevrtp {
namespace rtcp {

class WireForm {
 public:
  // The length field of a packet of byteCount bytes.
  virtual std::uint16_t LengthField(std::size_t byteCount) const = 0;
  // The packet's size in bytes as its length field gives it.
  virtual std::size_t PacketBytes(std::uint16_t lengthField) const = 0;
  // The size of a built SDES chunk whose single item holds textLen bytes.
  virtual std::size_t SDESChunkBytes(std::size_t textLen) const = 0;
  // Whether an item of this type can be written so that a reader of this
  // form finds the next chunk.
  virtual bool CanWriteItem(std::uint8_t type, std::uint8_t length) const = 0;
  // The padding at the end of the packet of packetBytes bytes at the start
  // of r, as its padding bit says; false when the padding count is unsound.
  virtual bool Padding(const ByteReader& r, std::size_t packetBytes, bool paddingBit, std::size_t* padBytes) const = 0;
  // Where the accessors stop reading a valid packet, given len.
  virtual std::size_t BodyEnd(std::size_t len, std::size_t packetBytes, std::size_t padBytes) const = 0;
  // How many blocks, chunks or SSRCs to read at most.
  virtual int ListLimit(unsigned countField, int capacity) const = 0;
  // Reads the first item of the SDES chunk whose items start at items
  // (*type, *length; its text follows at items + 2) and finds where the
  // chunk ends; false when the chunk does not fit within r.
  virtual bool ReadItems(const ByteReader& r, std::size_t items, std::uint8_t* type, std::uint8_t* length,
                         std::size_t* chunkEnd) const = 0;
  // Whether a compound packet is checked whole before any of its packets
  // goes to the sink.
  virtual bool ChecksCompound() const = 0;

  std::size_t MaxPacketBytes() const { return PacketBytes(0xFFFFu); }

 protected:
  ~WireForm() = default;
};

// The form this library's own peers read: the length field counts every
// word including the header, and an item text that ends on a word boundary
// is followed directly by the next chunk.
const WireForm& DocumentedForm();
// RFC 3550: the length field counts the words minus one, every item list
// ends with a null item, padding is honoured, and a compound packet must
// pass the checks of RFC 3550 appendix A.2.
const WireForm& Rfc3550Form();

// The position of the null item that ends the item list starting at p;
// false when the items run past r before one is found.
bool FindNullItem(const ByteReader& r, std::size_t p, std::size_t* nullItem);

}  // namespace rtcp
}  // namespace tevrtp

#endif  // TEVRTP_RTCP_WIRE_FORM_H
