// The bounds-checked reader, writer and cursors: reads and writes at the
// edges of a view, offsets that would overflow a naive check, and cursors
// that must not move on a failed step.
#include "wire_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

using tevrtp::ByteReader;
using tevrtp::ByteWriter;
using tevrtp::ReadCursor;
using tevrtp::WriteCursor;

// Adding a width to this offset wraps round: kHuge + 1 is 0 and (kHuge - 1) + 4 is 2, both of
// which would pass a check of offset + width against the size.
constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();

TEST(WireBytes, ReadsFitTheViewOrFailWithoutOutput) {
  const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  const ByteReader r(bytes, sizeof bytes);
  struct Case {
    std::size_t offset;
    int width;
    bool ok;
    std::uint32_t value;
  };
  // Each width has its last offset that fits and the first that does not. For width 2 in five
  // bytes that is 3, since 3 + 2 = 5, and then 4.
  const Case cases[] = {
      {0, 1, true, 0x12},       {4, 1, true, 0x9A},       {5, 1, false, 0},
      {3, 2, true, 0x789A},     {4, 2, false, 0},         {2, 3, true, 0x56789A},
      {3, 3, false, 0},         {1, 4, true, 0x3456789A}, {2, 4, false, 0},
      {kHuge, 1, false, 0},     {kHuge - 1, 4, false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t got = 0xDEADBEEF;
    bool ok = false;
    // U8 and U16 write to locals of their own width, copied to got only on success. U24 and U32
    // write to got directly, so there the sentinel shows that a failed read left its output alone.
    if (c.width == 1) {
      std::uint8_t v = 0xEE;
      ok = r.U8(c.offset, &v);
      if (ok) got = v;
    } else if (c.width == 2) {
      std::uint16_t v = 0xEEEE;
      ok = r.U16(c.offset, &v);
      if (ok) got = v;
    } else if (c.width == 3) {
      ok = r.U24(c.offset, &got);
    } else {
      ok = r.U32(c.offset, &got);
    }
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " width " + std::to_string(c.width));
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(got, c.ok ? c.value : 0xDEADBEEF) << "a failed read wrote its output";
  }
  EXPECT_EQ(r.U16Or0(4), 0);
  EXPECT_EQ(r.U32Or0(1), 0x3456789Au);
  // Offset 5 is the end of the view and gives an empty rest; offset 6 is past it and gives a null
  // view.
  EXPECT_EQ(r.From(5).size(), 0u);
  EXPECT_EQ(r.From(6).data(), nullptr);
  EXPECT_EQ(r.Sub(kHuge, 2).size(), 0u);
}

TEST(WireBytes, WritesOutsideTheViewChangeNothing) {
  std::array<std::uint8_t, 6> buf{};
  buf.fill(0xAA);
  const ByteWriter w = ByteWriter(buf.data() + 1, 4);  // guard byte on each side
  EXPECT_TRUE(w.U16(2, 0x0102));
  // 3 + 2 = 5 exceeds the four bytes of the view. The write is refused whole, without storing the
  // one byte that would fit.
  EXPECT_FALSE(w.U16(3, 0xFFFF));
  EXPECT_FALSE(w.U32(1, 0xFFFFFFFF));
  EXPECT_FALSE(w.U8(kHuge, 0xFF));
  EXPECT_FALSE(w.Fill(kHuge, 0xFF, 2));
  EXPECT_TRUE(w.Bits(0, 0xF0, 0x5F));  // only the masked bits move
  EXPECT_FALSE(w.Bits(4, 0xFF, 0));
  // A part that runs past the end comes back empty, not shortened to the one byte left.
  EXPECT_EQ(w.Sub(3, 2).size(), 0u);
  // Byte 1 is 0x5A: the high half comes from 0x5F, the low half from the old 0xAA.
  const std::array<std::uint8_t, 6> want = {0xAA, 0x5A, 0xAA, 0x01, 0x02, 0xAA};
  EXPECT_EQ(buf, want);
}

TEST(WireBytes, CursorsStepOnlyOnSuccess) {
  // A two-byte length of 3, the three bytes it covers, and one byte left over.
  const std::uint8_t bytes[] = {0x00, 0x03, 0xAB, 0xCD, 0xEF, 0x01};
  ReadCursor in{ByteReader(bytes, sizeof bytes)};
  std::uint16_t size = 0;
  ASSERT_TRUE(in.U16(&size));
  ByteReader unit(nullptr, 0);
  ASSERT_TRUE(in.Bytes(size, &unit));
  EXPECT_EQ(unit.size(), 3u);
  // The unit is a view into the source, not a copy, so it is valid only as long as those bytes
  // are.
  EXPECT_EQ(unit.data(), bytes + 2);
  EXPECT_EQ(in.remaining(), 1u);
  std::uint32_t word = 7;
  EXPECT_FALSE(in.U32(&word));
  EXPECT_FALSE(in.Skip(2));
  EXPECT_FALSE(in.Bytes(kHuge, &unit));
  EXPECT_EQ(word, 7u);
  EXPECT_EQ(in.position(), 5u);
  EXPECT_EQ(in.Rest().data(), bytes + 5);

  std::array<std::uint8_t, 5> buf{};
  WriteCursor out{ByteWriter(buf.data(), buf.size())};
  EXPECT_TRUE(out.U24(0x010203));
  EXPECT_FALSE(out.U24(0x040506));
  EXPECT_FALSE(out.Copy(bytes, kHuge));
  // This fits only if the failed steps before it did not move the cursor: three of five bytes are
  // used, leaving exactly two.
  EXPECT_TRUE(out.U16(0x0405));
  EXPECT_EQ(out.remaining(), 0u);
  EXPECT_FALSE(out.Fill(0, 1));
  const std::array<std::uint8_t, 5> want = {1, 2, 3, 4, 5};
  EXPECT_EQ(buf, want);
}

}  // namespace
