// Signs of an H.264 file cut inside its last picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_unit.h"
#include "stream_end.h"

namespace hostkit {
namespace {

// A slice NAL unit of type 1 whose header opens with first_mb_in_slice,
// slice_type 0 and pic_parameter_set_id 0 (Exp-Golomb), then payload bytes.
Bytes Slice(uint32_t first_mb, size_t payload = 20) {
  std::vector<bool> bits;
  const auto ue = [&bits](uint32_t v) {
    const uint32_t x = v + 1;
    int n = 0;
    while ((x >> n) > 1) ++n;
    for (int i = 0; i < n; ++i) bits.push_back(false);
    for (int i = n; i >= 0; --i) bits.push_back(((x >> i) & 1) != 0);
  };
  ue(first_mb);
  ue(0);
  ue(0);
  Bytes nal = {0x41};
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (size_t k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (i + k < bits.size() && bits[i + k] ? 1 : 0));
    nal.push_back(b);
  }
  nal.resize(nal.size() + payload, 0x5A);
  return nal;
}

// Pictures of the given slice counts, each slice 40 macroblocks after the last.
std::vector<Bytes> Pictures(const std::vector<size_t>& slices) {
  std::vector<Bytes> nals = {{0x67, 0x42, 0x00, 0x1E}, {0x68, 0xCE}};
  for (size_t n : slices) {
    for (size_t s = 0; s < n; ++s) nals.push_back(Slice(static_cast<uint32_t>(40 * s)));
  }
  return nals;
}

TEST(DescribeCutEnd, NamesTheCutsItCanSeeAndNothingElse) {
  const struct {
    const char* name;
    std::vector<Bytes> nals;
    const char* part;  // nullptr: no warning
  } cases[] = {
      {"whole pictures of two slices", Pictures({2, 2, 2, 2}), nullptr},
      {"the last picture lost its second slice", Pictures({2, 2, 2, 1}), "has 1 of the 2 slices"},
      {"three slices, the last picture two", Pictures({3, 3, 3, 2}), "access unit 3 has 2 of the 3"},
      {"one slice a picture: a cut cannot be seen", Pictures({1, 1, 1}), nullptr},
      {"a layout that varies: no sign", Pictures({2, 3, 2, 1}), nullptr},
      {"too few pictures to know the layout", Pictures({2, 1}), nullptr},
      {"the last slice cut inside its header", [] { auto n = Pictures({1, 1}); n.push_back({0x41}); return n; }(),
       "inside the header of its last slice (1 bytes)"},
      {"the last slice cut in its first Exp-Golomb code",
       [] { auto n = Pictures({1, 1}); n.push_back({0x41, 0x00}); return n; }(), "inside the header"},
  };
  for (const auto& c : cases) {
    const std::string why = DescribeCutEnd(c.nals, GroupAccessUnits(c.nals));
    if (c.part == nullptr) {
      EXPECT_EQ(why, "") << c.name;
    } else {
      EXPECT_NE(why.find(c.part), std::string::npos) << c.name << ": " << why;
    }
  }
}

}  // namespace
}  // namespace hostkit
