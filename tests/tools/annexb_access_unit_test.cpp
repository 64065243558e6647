// Annex-B splitting and access-unit grouping, on hand-made byte streams.
#include <gtest/gtest.h>

#include "access_unit.h"
#include "annexb.h"
#include "annexb_check.h"
#include "input_stream.h"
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
  VideoCodec codec = VideoCodec::kH264;
};

class CheckAnnexBStreamTest : public ::testing::TestWithParam<StreamCheckCase> {};

TEST_P(CheckAnnexBStreamTest, RefusesWhatNoByteStreamHolds) {
  const StreamCheckCase& c = GetParam();
  std::string why;
  const bool ok = CheckAnnexBStream(c.file, SplitAnnexB(c.file.data(), c.file.size()), why, c.codec);
  EXPECT_EQ(ok, std::string(c.why).empty()) << why;
  EXPECT_NE(why.find(c.why), std::string::npos) << why;
}

// The count includes the two zeros of the start code itself, which is why kMaxLeadingZeros + 2 is
// the last accepted length and + 3 the first refused one.
Bytes ZerosThenUnit(size_t zeros) {
  Bytes b(zeros, 0);
  b.insert(b.end(), {1, 0x67, 0x42});
  return b;
}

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
        StreamCheckCase{"type_31", {0, 0, 1, 0x7F, 2}, "has type 31"},
        // H.265: two-byte headers, type (b0 >> 1) & 0x3F, temporal id plus 1
        // in the low bits of b1.
        StreamCheckCase{"h265_vps_sps_pps_idr",
                        {0, 0, 0, 1, 0x40, 1, 0, 0, 1, 0x42, 1, 0, 0, 1, 0x44, 1, 0, 0, 1, 0x26, 1, 0xAF}, "",
                        VideoCodec::kH265},
        StreamCheckCase{"h265_aud_first_and_higher_layer", {0, 0, 1, 0x46, 0x01, 0, 0, 1, 0x40, 1, 0, 0, 1, 0x02, 0x0A},
                        "", VideoCodec::kH265},
        StreamCheckCase{"h265_forbidden_bit", {0, 0, 1, 0x40, 1, 0, 0, 1, 0xA6, 1}, "NAL unit 2 has the forbidden bit set",
                        VideoCodec::kH265},
        StreamCheckCase{"h265_type_48", {0, 0, 1, 0x40, 1, 0, 0, 1, 0x60, 1}, "NAL unit 2 has type 48",
                        VideoCodec::kH265},
        StreamCheckCase{"h265_type_63", {0, 0, 1, 0x7E, 1}, "has type 63", VideoCodec::kH265},
        StreamCheckCase{"h265_temporal_id_0", {0, 0, 1, 0x40, 1, 0, 0, 1, 0x02, 0x08},
                        "NAL unit 2 has a temporal id plus 1 of 0", VideoCodec::kH265},
        StreamCheckCase{"h265_one_byte_unit", {0, 0, 1, 0x40, 1, 0, 0, 1, 0x26},
                        "NAL unit 2 is 1 byte long, shorter than the two-byte H.265 header", VideoCodec::kH265},
        StreamCheckCase{"h265_without_vps", {0, 0, 1, 0x42, 1, 0, 0, 1, 0x44, 1, 0, 0, 1, 0x26, 1},
                        "holds no video parameter set", VideoCodec::kH265},
        // Each codec's stream read as the other's fails at its first units.
        StreamCheckCase{"h264_stream_as_h265", {0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x67, 0x4D, 0, 0, 1, 0x65, 0x88},
                        "NAL unit 1 has a temporal id plus 1 of 0", VideoCodec::kH265},
        StreamCheckCase{"h264_sps_as_h265", {0, 0, 1, 0x67, 0x4D, 0, 0, 1, 0x68, 0xEE}, "NAL unit 1 has type 51",
                        VideoCodec::kH265},
        StreamCheckCase{"h265_stream_as_h264", {0, 0, 1, 0x46, 0x01, 0, 0, 1, 0x40, 1, 0, 0, 1, 0x42, 1},
                        "NAL unit 2 has type 0"}),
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

// The bundled samples, each read as its own codec and as the other.
TEST(LoadInputStream, TakesEachSampleAsItsCodecAndRefusesItAsTheOther) {
  struct Case {
    VideoCodec file, as;
    const char* says;  // empty: accepted
  };
  const Case cases[] = {
      {VideoCodec::kH264, VideoCodec::kH264, ""},
      {VideoCodec::kH265, VideoCodec::kH265, ""},
      {VideoCodec::kH264, VideoCodec::kH265, "is not an H.265 Annex-B byte stream: NAL unit 1 has a temporal id plus 1 "
                                             "of 0, which no H.265 header has; it reads as an H.264 stream (--codec h264)"},
      {VideoCodec::kH265, VideoCodec::kH264, "is not an H.264 Annex-B byte stream: NAL unit 2 has type 0, which no H.264 "
                                             "byte stream carries; it reads as an H.265 stream (--codec h265)"},
  };
  for (const Case& c : cases) {
    InputStream s;
    std::string error;
    const bool ok = LoadInputStream(BundledSamplePath(c.file), s, error, c.as);
    EXPECT_EQ(ok, std::string(c.says).empty()) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Four seconds at 25 frames a second, each picture its own access unit.
    if (ok) {
      EXPECT_EQ(s.units.size(), 100u) << BundledSamplePath(c.file);
    }
  }
}

// One byte of NAL header plus, for slices, the first slice-header byte whose
// top bit says first_mb_in_slice == 0.
Bytes Nal(uint8_t header, uint8_t second = 0x80) { return {header, second}; }

// An H.265 unit of layer 0 (or layer) and temporal id 0, and for slices the
// byte whose top bit is first_slice_segment_in_pic_flag.
Bytes Nal265(int type, bool first_segment = true, int layer = 0) {
  return {static_cast<uint8_t>(type << 1 | layer >> 5), static_cast<uint8_t>((layer & 0x1F) << 3 | 1),
          static_cast<uint8_t>(first_segment ? 0x80 : 0x00)};
}

struct GroupCase {
  const char* name;
  std::vector<Bytes> nals;
  std::vector<size_t> sizes;  // NAL units per access unit
  VideoCodec codec = VideoCodec::kH264;
};

class GroupAccessUnitsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupAccessUnitsTest, CutsAtPictureBoundaries) {
  const GroupCase& c = GetParam();
  const std::vector<AccessUnit> units = GroupAccessUnits(c.nals, c.codec);
  std::vector<size_t> sizes;
  size_t next = 0;
  for (const AccessUnit& u : units) {
    EXPECT_EQ(u.first, next) << "units must tile the stream";
    next = u.first + u.count;
    sizes.push_back(u.count);
  }
  EXPECT_EQ(next, c.nals.size());
  EXPECT_EQ(sizes, c.sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GroupAccessUnitsTest,
    ::testing::Values(
        GroupCase{"aud_sps_pps_idr_then_p", {Nal(0x09), Nal(0x67), Nal(0x68), Nal(0x65), Nal(0x09), Nal(0x41)}, {4, 2}},
        GroupCase{"two_slices_per_picture_without_aud",
                  {Nal(0x65), Nal(0x65, 0x40), Nal(0x41), Nal(0x41, 0x20)}, {2, 2}},
        GroupCase{"sei_after_slices_opens_unit", {Nal(0x41), Nal(0x06), Nal(0x41)}, {1, 2}},
        GroupCase{"parameter_sets_before_first_slice", {Nal(0x67), Nal(0x68), Nal(0x06), Nal(0x65)}, {4}},
        GroupCase{"consecutive_auds", {Nal(0x09), Nal(0x09), Nal(0x41)}, {1, 2}},
        GroupCase{"empty", {}, {}},
        // H.265 (types: 35 AUD, 32 VPS, 33 SPS, 34 PPS, 19 IDR, 1 TRAIL_R, 39
        // and 40 prefix and suffix SEI, 36 end of sequence).
        GroupCase{"h265_aud_vps_sps_pps_idr_then_trail",
                  {Nal265(35), Nal265(32), Nal265(33), Nal265(34), Nal265(19), Nal265(35), Nal265(1)}, {5, 2},
                  VideoCodec::kH265},
        GroupCase{"h265_slice_segments_without_aud",
                  {Nal265(19), Nal265(19, false), Nal265(1), Nal265(1, false), Nal265(1, false)}, {2, 3},
                  VideoCodec::kH265},
        GroupCase{"h265_suffix_sei_and_end_of_sequence_stay_with_their_picture",
                  {Nal265(1), Nal265(40), Nal265(36), Nal265(39), Nal265(19)}, {3, 2}, VideoCodec::kH265},
        GroupCase{"h265_parameter_sets_after_slices_open_unit",
                  {Nal265(1), Nal265(32), Nal265(33), Nal265(34), Nal265(19)}, {1, 4}, VideoCodec::kH265},
        GroupCase{"h265_higher_layer_joins_its_base_picture",
                  {Nal265(19), Nal265(34, true, 1), Nal265(19, true, 1), Nal265(1), Nal265(1, true, 1)}, {3, 2},
                  VideoCodec::kH265},
        // The flag is the byte after the two-byte header: read after one
        // byte, as for H.264, these four slices would make one picture.
        GroupCase{"h265_pictures_read_by_their_own_header",
                  {Nal265(1), Nal265(1), Nal265(1, false), Nal265(1)}, {1, 2, 1}, VideoCodec::kH265}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace hostkit
