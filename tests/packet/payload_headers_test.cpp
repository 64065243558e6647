// The H.264 payload header views (RFC 6184 sections 5.7.1 and 5.8) and the
// RS length code, byte by byte, with payloads cut short at every point
// that matters.
#include "h264_payload_headers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "rs_fec_header.h"
#include "rtp_fixed_header.h"

namespace {

using tevrtp::ByteReader;
using tevrtp::ByteWriter;
using tevrtp::h264::FuAHeader;
using tevrtp::h264::StapAReader;
using Step = StapAReader::Step;

TEST(FuAHeader, ReadsAndRebuildsTheUnitHeader) {
  // An IDR slice (0x65: NRI 3, type 5), middle and last fragments.
  const std::uint8_t middle[] = {0x7C, 0x05, 0xAA, 0xBB};
  // The unit header is split over two bytes: 0x7C carries the NRI bits 0x60 beside type 28, and
  // 0x05 carries the unit type with start and end clear. Joined again they give 0x60 | 0x05 =
  // 0x65.
  const FuAHeader m{ByteReader(middle, sizeof middle)};
  EXPECT_TRUE(m.whole());
  EXPECT_FALSE(m.start());
  EXPECT_FALSE(m.end());
  EXPECT_EQ(m.unit_header(), 0x65);
  EXPECT_EQ(m.fragment().size(), 2u);
  // The fragment is a view into the input after the two header bytes, not a copy.
  EXPECT_EQ(m.fragment().data(), middle + 2);

  // One byte is half a header. The view then reads as zero throughout, even for the indicator byte
  // that is present, so callers must ask whole() first.
  const std::uint8_t one_byte[] = {0x7C};
  const FuAHeader cut{ByteReader(one_byte, sizeof one_byte)};
  EXPECT_FALSE(cut.whole());
  EXPECT_EQ(cut.indicator(), 0);
  EXPECT_EQ(cut.fragment().size(), 0u);
}

// Start is bit 0x80 and end is bit 0x40 above unit type 5, so both together give 0xC5. The 0xEE in
// the third byte must survive, which shows that Write touches two bytes only.
TEST(FuAHeader, WritesStartAndEndBits) {
  struct Case {
    bool start, end;
    std::uint8_t fu;
  };
  for (const Case& c : {Case{true, false, 0x85}, Case{false, false, 0x05}, Case{false, true, 0x45},
                        Case{true, true, 0xC5}}) {
    std::array<std::uint8_t, 3> out{0, 0, 0xEE};
    ASSERT_TRUE(FuAHeader::Write(ByteWriter(out.data(), out.size()), 0x65, c.start, c.end));
    const std::array<std::uint8_t, 3> want{0x7C, c.fu, 0xEE};
    EXPECT_EQ(out, want);
  }
  // With room for one byte Write must refuse before storing anything, not leave half a header
  // behind.
  std::uint8_t small = 0xEE;
  EXPECT_FALSE(FuAHeader::Write(ByteWriter(&small, 1), 0x65, true, false));
  EXPECT_EQ(small, 0xEE);
}

// One payload and the walk expected from it. sizes and cut run in parallel, with one entry for
// each kUnit in steps and none for other steps.
struct StapCase {
  const char* name;
  std::vector<std::uint8_t> payload;
  std::vector<Step> steps;       // until kEnd or kTruncated
  std::vector<std::size_t> sizes;  // of each kUnit
  std::vector<bool> cut;
};

TEST(StapAReader, WalksUnitsAndStopsAtEveryMalformedTail) {
  // Two bytes after the header are a size with no unit behind it, which counts as truncated. A
  // size of 9 with 2 bytes left still yields those 2 bytes, marked as cut. A zero size uses up its
  // own two bytes and the walk goes on to the next unit.
  const StapCase cases[] = {
      {"two units", {0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x01, 0x68}, {Step::kUnit, Step::kUnit, Step::kEnd},
       {2, 1}, {false, false}},
      {"empty payload", {}, {Step::kEnd}, {}, {}},
      {"header only", {0x78}, {Step::kEnd}, {}, {}},
      {"two bytes left", {0x78, 0x00, 0x01}, {Step::kTruncated}, {}, {}},
      {"size claims more", {0x78, 0x00, 0x09, 0x67, 0x42}, {Step::kUnit, Step::kEnd}, {2}, {true}},
      {"zero size", {0x78, 0x00, 0x00, 0x00, 0x01, 0x68}, {Step::kEmptyUnit, Step::kUnit, Step::kEnd}, {1},
       {false}},
      {"tail after a unit", {0x78, 0x00, 0x01, 0x68, 0x00, 0x05}, {Step::kUnit, Step::kTruncated}, {1},
       {false}},
  };
  for (const StapCase& c : cases) {
    SCOPED_TRACE(c.name);
    StapAReader units{ByteReader(c.payload.data(), c.payload.size())};
    std::size_t unit_index = 0;
    for (Step want : c.steps) {
      ByteReader unit(nullptr, 0);
      bool cut = false;
      const Step got = units.Next(&unit, &cut);
      ASSERT_EQ(got, want);
      // Steps other than kUnit deliver no unit, so they must not advance unit_index.
      if (got != Step::kUnit) continue;
      ASSERT_LT(unit_index, c.sizes.size());
      EXPECT_EQ(unit.size(), c.sizes[unit_index]);
      EXPECT_EQ(cut, c.cut[unit_index]);
      ++unit_index;
    }
    // Catches a case whose steps name fewer units than its sizes list.
    EXPECT_EQ(unit_index, c.sizes.size());
  }
}

TEST(StapAReader, AppendRefusesWhatDoesNotFit) {
  std::array<std::uint8_t, 6> buf{};
  tevrtp::WriteCursor out{ByteWriter(buf.data(), buf.size())};
  const std::uint8_t unit[] = {0x67, 0x42, 0x1F};
  // Takes 2 bytes of size and 3 of unit, which leaves one of the six free.
  ASSERT_TRUE(StapAReader::Append(out, unit, sizeof unit));
  // 0x10000 does not fit the 16-bit size field. The array holds just 3 bytes, so the refusal has
  // to come before any copying.
  EXPECT_FALSE(StapAReader::Append(out, unit, 0x10000));
  EXPECT_FALSE(StapAReader::Append(out, unit, 2));  // 4 bytes for 1 left
  // Neither refused call moved the cursor or wrote a byte; the last byte of buf is still 0.
  EXPECT_EQ(out.position(), 5u);
  const std::array<std::uint8_t, 6> want{0x00, 0x03, 0x67, 0x42, 0x1F, 0x00};
  EXPECT_EQ(buf, want);
}

TEST(RsLengthCode, SizesAreLittleEndianVectors) {
  std::array<std::uint8_t, tevrtp::rtp::kRsLengthBlockSize> block{};
  // Three different non-zero bytes make the order visible: the lowest, 0xD2, is stored first.
  tevrtp::rtp::StoreRsLengthBlock(block.data(), 0x000104D2);
  const std::array<std::uint8_t, 4> want{0xD2, 0x04, 0x01, 0x00};
  EXPECT_EQ(block, want);
  EXPECT_EQ(tevrtp::rtp::LoadRsLengthBlock(block.data()), 0x000104D2u);
}

// The fields are big-endian: sequence base 0x1234, length recovery 0x05DC, then index 1, parity
// count 4 and source count 10 in a byte each. Nine bytes leave one for the parity block. With
// seven the header is not whole, its fields read 0 and the parity block is empty.
TEST(RsFecHeaderView, NeedsAllEightBytes) {
  const std::uint8_t payload[] = {0x12, 0x34, 0x05, 0xDC, 0x01, 0x04, 0x0A, 0x00, 0xAA};
  const auto h = tevrtp::rtp::RsFecHeader::At(ByteReader(payload, sizeof payload));
  EXPECT_TRUE(h.whole());
  EXPECT_EQ(h.sn_base(), 0x1234);
  EXPECT_EQ(h.length_recovery(), 0x05DC);
  EXPECT_EQ(h.index(), 1);
  EXPECT_EQ(h.parity_count(), 4);
  EXPECT_EQ(h.source_count(), 10);
  EXPECT_EQ(tevrtp::rtp::RsFecHeader::ParityBlock(ByteReader(payload, sizeof payload)).size(), 1u);
  const auto short_header = tevrtp::rtp::RsFecHeader::At(ByteReader(payload, 7));
  EXPECT_FALSE(short_header.whole());
  EXPECT_EQ(short_header.sn_base(), 0);
  EXPECT_EQ(tevrtp::rtp::RsFecHeader::ParityBlock(ByteReader(payload, 7)).size(), 0u);
}

TEST(RtpFixedHeaderView, WrappedExtensionLengthDoesNotCoverItsFields) {
  // X set, no CSRC; extension length 0x3FFF makes 4 + 4 * 0x3FFF = 65536,
  // which wraps the extension part of the header size to 0.
  std::array<std::uint8_t, 16> bytes{0x90, 0x60, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xBE, 0xDE, 0x3F, 0xFF};
  const tevrtp::rtp::FixedHeader wrapped{ByteReader(bytes.data(), bytes.size())};
  EXPECT_EQ(wrapped.header_size(), 12);
  EXPECT_FALSE(wrapped.covers_its_fields());
  // A length of one word gives 12 + 4 + 4 = 20. That is more than the 16 bytes present, so
  // covers_its_fields() is about the computed size and not about the buffer's end.
  bytes[14] = 0x00;
  bytes[15] = 0x01;
  const tevrtp::rtp::FixedHeader one_word{ByteReader(bytes.data(), bytes.size())};
  EXPECT_EQ(one_word.header_size(), 20);
  EXPECT_TRUE(one_word.covers_its_fields());
  // A view over a ByteReader has nothing to write through, so the setter reports failure and the
  // marker stays clear.
  tevrtp::rtp::FixedHeader read_only{ByteReader(bytes.data(), bytes.size())};
  EXPECT_FALSE(read_only.set_marker(true));
  EXPECT_FALSE(read_only.marker());
}

}  // namespace
