// Signs of an H.264 or H.265 file cut inside its last picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_unit.h"
#include "stream_end.h"

namespace hostkit {
namespace {

// A slice NAL unit of type 1 (H.264, whose header opens with
// first_mb_in_slice, slice_type 0 and pic_parameter_set_id 0) or TRAIL_R
// (H.265: first_slice_segment_in_pic_flag, slice_pic_parameter_set_id 0,
// then the segment address in the place of the slice type), Exp-Golomb,
// then payload bytes.
Bytes Slice(VideoCodec codec, uint32_t first_mb, size_t payload = 20) {
  std::vector<bool> bits;
  const auto ue = [&bits](uint32_t v) {
    const uint32_t x = v + 1;
    int n = 0;
    while ((x >> n) > 1) ++n;
    for (int i = 0; i < n; ++i) bits.push_back(false);
    for (int i = n; i >= 0; --i) bits.push_back(((x >> i) & 1) != 0);
  };
  Bytes nal = {0x41};
  if (codec == VideoCodec::kH265) {
    bits.push_back(first_mb == 0);
    ue(0);
    ue(first_mb);
    nal = {0x02, 0x01};
  } else {
    ue(first_mb);
    ue(0);
    ue(0);
  }
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (size_t k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (i + k < bits.size() && bits[i + k] ? 1 : 0));
    nal.push_back(b);
  }
  nal.resize(nal.size() + payload, 0x5A);
  return nal;
}

// Pictures of the given slice counts, each slice 40 macroblocks after the last.
std::vector<Bytes> Pictures(VideoCodec codec, const std::vector<size_t>& slices) {
  std::vector<Bytes> nals = {{0x67, 0x42, 0x00, 0x1E}, {0x68, 0xCE}};
  if (codec == VideoCodec::kH265) nals = {{0x40, 0x01, 0x0C}, {0x42, 0x01, 0x01}, {0x44, 0x01, 0xC1}};
  for (size_t n : slices) {
    for (size_t s = 0; s < n; ++s) nals.push_back(Slice(codec, static_cast<uint32_t>(40 * s)));
  }
  return nals;
}

std::vector<Bytes> With(std::vector<Bytes> nals, const Bytes& last) {
  nals.push_back(last);
  return nals;
}

TEST(DescribeCutEnd, NamesTheCutsItCanSeeAndNothingElse) {
  for (VideoCodec codec : {VideoCodec::kH264, VideoCodec::kH265}) {
    const bool h265 = codec == VideoCodec::kH265;
    const struct {
      const char* name;
      std::vector<Bytes> nals;
      const char* part;  // nullptr: no warning
    } cases[] = {
        {"whole pictures of two slices", Pictures(codec, {2, 2, 2, 2}), nullptr},
        {"the last picture lost its second slice", Pictures(codec, {2, 2, 2, 1}), "has 1 of the 2 slices"},
        {"three slices, the last picture two", Pictures(codec, {3, 3, 3, 2}), "access unit 3 has 2 of the 3"},
        {"one slice a picture: a cut cannot be seen", Pictures(codec, {1, 1, 1}), nullptr},
        {"a layout that varies: no sign", Pictures(codec, {2, 3, 2, 1}), nullptr},
        {"too few pictures to know the layout", Pictures(codec, {2, 1}), nullptr},
        {"the last slice cut inside its header",
         With(Pictures(codec, {1, 1}), h265 ? Bytes{0x02, 0x01} : Bytes{0x41}),
         h265 ? "inside the header of its last slice (2 bytes)" : "inside the header of its last slice (1 bytes)"},
        {"the last slice cut in its first Exp-Golomb code",
         With(Pictures(codec, {1, 1}), h265 ? Bytes{0x02, 0x01, 0x80} : Bytes{0x41, 0x00}), "inside the header"},
    };
    for (const auto& c : cases) {
      const std::string why = DescribeCutEnd(c.nals, GroupAccessUnits(c.nals, codec), codec);
      if (c.part == nullptr) {
        EXPECT_EQ(why, "") << c.name << (h265 ? " (H.265)" : "");
      } else {
        EXPECT_NE(why.find(c.part), std::string::npos) << c.name << (h265 ? " (H.265)" : "") << ": " << why;
      }
    }
  }
}

}  // namespace
}  // namespace hostkit
