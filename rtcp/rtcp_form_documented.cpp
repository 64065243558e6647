// The documented wire form, which this library's existing peers read.
#include "rtcp_wire_form.h"

#include "rtcp_stack.h"

namespace tevrtp {
namespace rtcp {
namespace {

class Documented final : public WireForm {
 public:
  // Words including the header, rounded up.
  std::uint16_t LengthField(std::size_t byteCount) const override {
    return static_cast<std::uint16_t>((byteCount + 3u) / 4u);
  }
  std::size_t PacketBytes(std::uint16_t lengthField) const override { return std::size_t{lengthField} * 4u; }
  // Zero bytes up to the next word, none when the text already ends on one.
  std::size_t SDESChunkBytes(std::size_t textLen) const override { return AlignToWord(6u + textLen); }
  bool CanWriteItem(std::uint8_t, std::uint8_t) const override { return true; }
  // The padding bit is not looked at.
  bool Padding(const ByteReader&, std::size_t, bool, std::size_t* padBytes) const override {
    *padBytes = 0;
    return true;
  }
  // The accessors read up to len, which may run into the next packet.
  std::size_t BodyEnd(std::size_t len, std::size_t, std::size_t) const override { return len; }
  // The header's counts are not consulted: the capacity and len bound a list.
  int ListLimit(unsigned, int capacity) const override { return capacity; }
  bool ReadItems(const ByteReader& r, std::size_t items, std::uint8_t* type, std::uint8_t* length,
                 std::size_t* chunkEnd) const override;
  bool ChecksCompound() const override { return false; }
};

// The chunk normally ends at the word boundary after its first item: the
// bytes up to it are zero padding, the first of them the null octet. A peer
// may instead put further items there (NAME or TOOL behind the CNAME); a
// non-zero byte where padding belongs shows that, and those items are
// skipped up to their null octet. An item that ends on a word boundary is
// followed directly by the next chunk, as this form builds it.
bool Documented::ReadItems(const ByteReader& r, std::size_t items, std::uint8_t* type, std::uint8_t* length,
                           std::size_t* chunkEnd) const {
  if (!r.U8(items, type) || !r.U8(items + 1u, length) || !r.Has(items + 2u, *length)) return false;
  const std::size_t itemEnd = items + 2u + *length;
  const std::size_t boundary = AlignToWord(itemEnd);
  std::size_t nullItem = 0;
  if (boundary != itemEnd && FindNullItem(r, itemEnd, &nullItem)) {
    *chunkEnd = AlignToWord(nullItem + 1u);
  } else {
    *chunkEnd = boundary;
  }
  return true;
}

}  // namespace

const WireForm& DocumentedForm() {
  static const Documented form;
  return form;
}

}  // namespace rtcp
}  // namespace tevrtp
