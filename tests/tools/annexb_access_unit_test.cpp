// Annex-B splitting and access-unit grouping, on hand-made byte streams.
#include <gtest/gtest.h>

#include "access_unit.h"
#include "annexb.h"
#include "annexb_check.h"
#include "media_receiver.h"

namespace hostkit {
namespace {

struct SplitCase {
  const char* name;
  Bytes stream;
  std::vector<Bytes> nals;
};

class SplitAnnexBTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAnnexBTest, GivesTheUnitsWithoutStartCodesOrPadding) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitAnnexB(c.stream.data(), c.stream.size()), c.nals);
}

// Zeros in front of a three-byte code count as padding, not as data of the unit before it. In
// mixed_codes_and_trailing_zeros four zeros follow 0x10: the last two belong to the code 0 0 1 and
// the first two are dropped, as are the two at the end of the stream. In empty_units_dropped the
// first code is followed at once by the second, and the second by zeros and a third, so 0x41 alone
// is left.
INSTANTIATE_TEST_SUITE_P(
    Streams, SplitAnnexBTest,
    ::testing::Values(
        SplitCase{"four_byte_codes", {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 0, 1, 0x68, 0xBB}, {{0x67, 0xAA}, {0x68, 0xBB}}},
        SplitCase{"three_byte_codes", {0, 0, 1, 0x65, 1, 2, 0, 0, 1, 0x41, 3}, {{0x65, 1, 2}, {0x41, 3}}},
        SplitCase{"mixed_codes_and_trailing_zeros",
                  {0, 0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 0, 1, 0x41, 0x9A, 0, 0}, {{0x09, 0x10}, {0x41, 0x9A}}},
        SplitCase{"garbage_before_first_code", {0x12, 0x34, 0, 0, 1, 0x06, 0x05}, {{0x06, 0x05}}},
        SplitCase{"empty_units_dropped", {0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0x41}, {{0x41}}},
        SplitCase{"no_start_code", {0x41, 0x42, 0x43}, {}},
        SplitCase{"start_code_at_the_very_end", {0, 0, 1, 0x41, 0, 0, 1}, {{0x41}}},
        SplitCase{"two_zero_bytes_only", {0, 0}, {}},
        SplitCase{"empty_input", {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

struct StreamCheckCase {
  const char* name;
  Bytes file;
  const char* why;  // empty: accepted
};

class CheckAnnexBStreamTest : public ::testing::TestWithParam<StreamCheckCase> {};

TEST_P(CheckAnnexBStreamTest, RefusesWhatNoByteStreamHolds) {
  const StreamCheckCase& c = GetParam();
  std::string why;
  const bool ok = CheckAnnexBStream(c.file, SplitAnnexB(c.file.data(), c.file.size()), why);
  EXPECT_EQ(ok, std::string(c.why).empty()) << why;
  // An accepted case has an empty why, and find("") matches at position 0 in any string, so this
  // check bites for refused files alone. A part of the message is enough, as in type_31.
  EXPECT_NE(why.find(c.why), std::string::npos) << why;
}

// The count includes the two zeros of the start code itself, which is why kMaxLeadingZeros + 2 is
// the last accepted length and + 3 the first refused one.
Bytes ZerosThenUnit(size_t zeros) {
  Bytes b(zeros, 0);
  b.insert(b.end(), {1, 0x67, 0x42});
  return b;
}

// The top bit of a unit's first byte is the forbidden bit and the low five bits are its type: 0xE5
// has the top bit set, 0x60 gives type 0, 0x78 type 24 and 0x7F type 31, while 0x6E and 0x74 give
// the accepted types 14 and 20. Messages count units from 1. The mp4 and ELF cases hold a 0 0 1
// further in, so finding a start code somewhere is not enough; the file has to open with one.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckAnnexBStreamTest,
    ::testing::Values(
        StreamCheckCase{"sps_pps_idr", {0, 0, 0, 1, 0x67, 1, 0, 0, 1, 0x68, 2, 0, 0, 1, 0x65, 3}, ""},
        StreamCheckCase{"svc_prefix_and_extension", {0, 0, 1, 0x6E, 1, 0, 0, 1, 0x74, 2}, ""},
        StreamCheckCase{"most_leading_zeros", ZerosThenUnit(kMaxLeadingZeros + 2), ""},
        StreamCheckCase{"too_many_leading_zeros", ZerosThenUnit(kMaxLeadingZeros + 3), "does not open with a start code"},
        StreamCheckCase{"mp4_box", {0, 0, 0, 0x20, 'f', 't', 'y', 'p', 0, 0, 1, 0x65}, "does not open with a start code"},
        StreamCheckCase{"elf_header", {0x7F, 'E', 'L', 'F', 0, 0, 1, 0x41}, "does not open with a start code"},
        StreamCheckCase{"forbidden_bit", {0, 0, 1, 0x67, 1, 0, 0, 1, 0xE5, 2}, "NAL unit 2 has the forbidden bit set"},
        StreamCheckCase{"type_0", {0, 0, 1, 0x60, 1}, "NAL unit 1 has type 0"},
        StreamCheckCase{"type_24", {0, 0, 1, 0x65, 1, 0, 0, 1, 0x78, 2}, "NAL unit 2 has type 24"},
        StreamCheckCase{"type_31", {0, 0, 1, 0x7F, 2}, "has type 31"}),
    [](const ::testing::TestParamInfo<StreamCheckCase>& i) { return std::string(i.param.name); });

TEST(JoinAnnexB, RoundTripsThroughSplit) {
  // The last unit holds 0 0 3 1: the 3 keeps the zeros and the 1 from reading as a start code, so
  // the split does not cut there. Joining puts a four-byte code before each of the three units,
  // hence 12 bytes on top of the 11 of data.
  const std::vector<Bytes> nals = {{0x67, 1, 2, 3}, {0x68, 4}, {0x65, 0, 0, 3, 1}};
  const Bytes joined = JoinAnnexB(nals);
  EXPECT_EQ(joined.size(), 4u * 3 + 4 + 2 + 5);
  EXPECT_EQ(SplitAnnexB(joined.data(), joined.size()), nals);
}

TEST(SplitDeliveredPayload, SplitsOnlyAtFourByteCodes) {
  // The 0 0 1 after 0x41 is a three-byte code and stays inside the first unit, giving five bytes;
  // the next cut comes at 0 0 0 1. Three bytes are too short for any code, and a null pointer
  // yields no units even with a length of 10.
  const Bytes payload = {0, 0, 0, 1, 0x41, 0, 0, 1, 0x42, 0, 0, 0, 1, 0x43};
  const std::vector<Bytes> units = SplitDeliveredPayload(payload.data(), payload.size());
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0], (Bytes{0x41, 0, 0, 1, 0x42}));
  EXPECT_EQ(units[1], (Bytes{0x43}));
  EXPECT_TRUE(SplitDeliveredPayload(payload.data(), 3).empty());
  EXPECT_TRUE(SplitDeliveredPayload(nullptr, 10).empty());
}

// One byte of NAL header plus, for slices, the first slice-header byte whose
// top bit says first_mb_in_slice == 0.
Bytes Nal(uint8_t header, uint8_t second = 0x80) { return {header, second}; }

struct GroupCase {
  const char* name;
  std::vector<Bytes> nals;
  std::vector<size_t> sizes;  // NAL units per access unit
};

class GroupAccessUnitsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupAccessUnitsTest, CutsAtPictureBoundaries) {
  const GroupCase& c = GetParam();
  const std::vector<AccessUnit> units = GroupAccessUnits(c.nals);
  std::vector<size_t> sizes;
  // Index at which the next unit must start. With the check after the loop it rules out gaps,
  // overlaps and NAL units left over at the end.
  size_t next = 0;
  for (const AccessUnit& u : units) {
    EXPECT_EQ(u.first, next) << "units must tile the stream";
    next = u.first + u.count;
    sizes.push_back(u.count);
  }
  EXPECT_EQ(next, c.nals.size());
  EXPECT_EQ(sizes, c.sizes);
}

// Nal() defaults to 0x80, a slice that starts a picture; 0x40 and 0x20 have the top bit clear and
// so continue the one before. An SEI after a slice opens the next unit and takes the following
// slice with it, giving {1, 2}. A second delimiter cuts even though the first unit has no slice
// yet.
INSTANTIATE_TEST_SUITE_P(
    Streams, GroupAccessUnitsTest,
    ::testing::Values(
        GroupCase{"aud_sps_pps_idr_then_p", {Nal(0x09), Nal(0x67), Nal(0x68), Nal(0x65), Nal(0x09), Nal(0x41)}, {4, 2}},
        GroupCase{"two_slices_per_picture_without_aud",
                  {Nal(0x65), Nal(0x65, 0x40), Nal(0x41), Nal(0x41, 0x20)}, {2, 2}},
        GroupCase{"sei_after_slices_opens_unit", {Nal(0x41), Nal(0x06), Nal(0x41)}, {1, 2}},
        GroupCase{"parameter_sets_before_first_slice", {Nal(0x67), Nal(0x68), Nal(0x06), Nal(0x65)}, {4}},
        GroupCase{"consecutive_auds", {Nal(0x09), Nal(0x09), Nal(0x41)}, {1, 2}},
        GroupCase{"empty", {}, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace hostkit
