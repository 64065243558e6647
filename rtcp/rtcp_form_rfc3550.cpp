// The RFC 3550 wire form, which standard peers (GStreamer, FFmpeg, browsers,
// SFUs) build and read.
#include "rtcp_wire_form.h"

#include <algorithm>

#include "rtcp_stack.h"

namespace tevrtp {
namespace rtcp {
namespace {

class Rfc3550 final : public WireForm {
 public:
  // RFC 3550 section 6.4.1: "The length of this RTCP packet in 32-bit words
  // minus one, including the header and any padding."
  std::uint16_t LengthField(std::size_t byteCount) const override {
    return static_cast<std::uint16_t>((byteCount + 3u) / 4u - 1u);
  }
  std::size_t PacketBytes(std::uint16_t lengthField) const override {
    return (std::size_t{lengthField} + 1u) * 4u;
  }
  // RFC 3550 section 6.5: the item list ends with at least one null octet,
  // then zero bytes up to the next word.
  std::size_t SDESChunkBytes(std::size_t textLen) const override { return AlignToWord(6u + textLen + 1u); }
  // Type 0 is the null item that ends the list; it cannot carry text.
  bool CanWriteItem(std::uint8_t type, std::uint8_t length) const override { return type != 0 || length == 0; }
  bool Padding(const ByteReader& r, std::size_t packetBytes, bool paddingBit, std::size_t* padBytes) const override;
  std::size_t BodyEnd(std::size_t, std::size_t packetBytes, std::size_t padBytes) const override {
    return packetBytes - padBytes;
  }
  // Report blocks, chunks and SSRCs beyond the header's count are not
  // lists: profile extensions follow the blocks, a reason follows the SSRCs.
  int ListLimit(unsigned countField, int capacity) const override {
    return std::min(static_cast<int>(countField), capacity);
  }
  bool ReadItems(const ByteReader& r, std::size_t items, std::uint8_t* type, std::uint8_t* length,
                 std::size_t* chunkEnd) const override;
  bool ChecksCompound() const override { return true; }
};

// RFC 3550 section 6.4.1: with the padding bit set, the last octet of the
// packet counts the padding octets, itself included. A count of zero, or
// one that reaches into the header, cannot be right.
bool Rfc3550::Padding(const ByteReader& r, std::size_t packetBytes, bool paddingBit, std::size_t* padBytes) const {
  if (!paddingBit) {
    *padBytes = 0;
    return true;
  }
  std::uint8_t count = 0;
  if (packetBytes == 0 || !r.U8(packetBytes - 1u, &count)) return false;
  if (count == 0 || count > packetBytes - kHeaderBytes) return false;
  *padBytes = count;
  return true;
}

// RFC 3550 section 6.5: a chunk is its SSRC, a list of zero or more items
// and a null item, padded to a word. A chunk whose list starts with the
// null item has no item; the record then gets type 0 and no text.
bool Rfc3550::ReadItems(const ByteReader& r, std::size_t items, std::uint8_t* type, std::uint8_t* length,
                        std::size_t* chunkEnd) const {
  if (!r.U8(items, type)) return false;
  std::size_t nullItem = items;
  if (*type == 0) {
    *length = 0;
  } else {
    if (!r.U8(items + 1u, length) || !r.Has(items + 2u, *length)) return false;
    if (!FindNullItem(r, items + 2u + *length, &nullItem)) return false;
  }
  *chunkEnd = AlignToWord(nullItem + 1u);
  return true;
}

}  // namespace

const WireForm& Rfc3550Form() {
  static const Rfc3550 form;
  return form;
}

}  // namespace rtcp
}  // namespace tevrtp
