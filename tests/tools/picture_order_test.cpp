// Bit reading and presentation order from picture order counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "bit_reader.h"
#include "input_stream.h"
#include "picture_order.h"

#ifndef TEVRTP_TEST_DATA_DIR
#define TEVRTP_TEST_DATA_DIR "."
#endif

namespace hostkit {
namespace {

TEST(BitReader, ReadsExpGolombCodesAndSkipsEmulationPrevention) {
  // 1 | 010 | 011 | 00100 | 00101 -> ue 0, 1, 2, 3, 4; then 00 00 03 01:
  // the 03 is dropped, so 16 zero bits and then 0000 0001 follow.
  const uint8_t data[] = {0xA6, 0x42, 0x80, 0x00, 0x00, 0x03, 0x01};
  BitReader r(data, sizeof(data));
  uint32_t v = 99;
  for (uint32_t want = 0; want < 5; ++want) {
    ASSERT_TRUE(r.Ue(v));
    EXPECT_EQ(v, want);
  }
  ASSERT_TRUE(r.Bits(7, v));  // the rest of the third byte
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(r.Bits(24, v));
  EXPECT_EQ(v, 0x000001u) << "the emulation prevention byte must not be read";
  EXPECT_FALSE(r.Bits(1, v)) << "nothing is left";
  EXPECT_EQ(v, 0x000001u) << "a failed read leaves its output alone";
}

TEST(BitReader, SignedCodesAndRefusals) {
  // se: ue 1 -> 1, ue 2 -> -1, ue 3 -> 2, ue 4 -> -2: 010 011 00100 00101
  const uint8_t data[] = {0x4C, 0x85};
  BitReader r(data, sizeof(data));
  int32_t s = 0;
  for (int32_t want : {1, -1, 2, -2}) {
    ASSERT_TRUE(r.Se(s));
    EXPECT_EQ(s, want);
  }
  const uint8_t zeros[] = {0, 0, 0, 0, 0};
  BitReader z(zeros, sizeof(zeros));
  uint32_t v = 0;
  EXPECT_FALSE(z.Ue(v)) << "a code that runs off the end";
  BitReader empty(nullptr, 10);
  EXPECT_FALSE(empty.Bits(1, v));
  EXPECT_FALSE(r.Bits(33, v));
}

InputStream Load(const std::string& path, VideoCodec codec = VideoCodec::kH264) {
  InputStream s;
  std::string error;
  EXPECT_TRUE(LoadInputStream(path, s, error, codec)) << error;
  return s;
}

TEST(PictureOrder, BFramesAreShownInPocOrder) {
  // tests/tools/data/bframes-64x64.h264 comes from scripts/make-sample.sh
  // --bframes-test; ffprobe -show_packets on the Matroska file it was cut
  // from gives these presentation positions in decode order.
  const InputStream s = Load(std::string(TEVRTP_TEST_DATA_DIR) + "/bframes-64x64.h264");
  const PictureOrder o = ComputePictureOrder(s.nals, s.units);
  EXPECT_TRUE(o.from_poc);
  EXPECT_EQ(o.display, (std::vector<uint32_t>{0, 2, 1, 4, 3, 5, 6, 7, 10, 8, 9, 13, 11, 12}));
  EXPECT_EQ(o.reorder_depth, 1u);
  // Timestamps: shown position plus the reorder depth, at 3600 per frame,
  // and a second pass of the file follows the first.
  EXPECT_EQ(PresentationTimestamp(o, 1000, 0, 25), 1000u + 3600u);
  EXPECT_EQ(PresentationTimestamp(o, 1000, 1, 25), 1000u + 3 * 3600u);
  EXPECT_EQ(PresentationTimestamp(o, 1000, 2, 25), 1000u + 2 * 3600u);
  EXPECT_EQ(PresentationTimestamp(o, 1000, 14 + 1, 25), 1000u + (14 + 3) * 3600u);
}

TEST(PictureOrder, H265BFramesAreShownInPocOrder) {
  // tests/tools/data/bframes-64x64.h265 comes from scripts/make-sample.sh
  // --h265-bframes-test, which prints these positions from ffprobe.
  const InputStream s = Load(std::string(TEVRTP_TEST_DATA_DIR) + "/bframes-64x64.h265", VideoCodec::kH265);
  const PictureOrder o = ComputePictureOrder(s.nals, s.units, VideoCodec::kH265);
  EXPECT_TRUE(o.from_poc);
  EXPECT_EQ(o.display, (std::vector<uint32_t>{0, 3, 1, 2, 6, 4, 5, 7, 10, 8, 9, 13, 11, 12}));
  EXPECT_EQ(o.reorder_depth, 1u);
  EXPECT_EQ(PresentationTimestamp(o, 0, 1, 25), 4 * 3600u);
}

TEST(PictureOrder, WithoutReorderingDecodeOrderStays) {
  const InputStream s = Load(std::string(TEVRTP_TEST_DATA_DIR) + "/../../../data/sample.h264");
  const PictureOrder o = ComputePictureOrder(s.nals, s.units);
  ASSERT_EQ(o.display.size(), s.units.size());
  for (size_t i = 0; i < o.display.size(); ++i) EXPECT_EQ(o.display[i], i);
  EXPECT_EQ(o.reorder_depth, 0u);
  EXPECT_EQ(PresentationTimestamp(o, 0, 10, 25), 36000u);
  // The H.265 sample, read through its POCs, keeps its decode order too.
  const InputStream h265 = Load(BundledSamplePath(VideoCodec::kH265), VideoCodec::kH265);
  const PictureOrder o265 = ComputePictureOrder(h265.nals, h265.units, VideoCodec::kH265);
  EXPECT_TRUE(o265.from_poc);
  ASSERT_EQ(o265.display.size(), 100u);
  for (size_t i = 0; i < o265.display.size(); ++i) EXPECT_EQ(o265.display[i], i);
}

TEST(PictureOrder, DamagedHeadersFallBackToDecodeOrder) {
  InputStream s = Load(std::string(TEVRTP_TEST_DATA_DIR) + "/bframes-64x64.h264");
  for (Bytes& nal : s.nals) {
    if ((nal[0] & 0x1F) == 8) nal.resize(1);  // a PPS with nothing behind its header
  }
  const PictureOrder o = ComputePictureOrder(s.nals, s.units);
  EXPECT_FALSE(o.from_poc);
  for (size_t i = 0; i < o.display.size(); ++i) EXPECT_EQ(o.display[i], i);
  InputStream h265 = Load(std::string(TEVRTP_TEST_DATA_DIR) + "/bframes-64x64.h265", VideoCodec::kH265);
  for (Bytes& nal : h265.nals) {
    if (NalTypeOf(VideoCodec::kH265, nal) == kH265Pps) nal.resize(2);
  }
  const PictureOrder o265 = ComputePictureOrder(h265.nals, h265.units, VideoCodec::kH265);
  EXPECT_FALSE(o265.from_poc);
  for (size_t i = 0; i < o265.display.size(); ++i) EXPECT_EQ(o265.display[i], i);
}

}  // namespace
}  // namespace hostkit

namespace hostkit {
namespace {

TEST(PictureOrder, RandomHeadersGiveAPermutationAndStayInBounds) {
  // Parameter sets and slices of random bytes and lengths (0 to 8 bytes
  // after the header): every read must stay inside its unit (the sanitizer
  // build checks), and whatever the bytes, the result is a display order.
  std::mt19937_64 rng(11);
  const uint8_t headers[] = {0x67, 0x68, 0x65, 0x41, 0x01, 0x06};
  for (int round = 0; round < 2000; ++round) {
    std::vector<Bytes> nals;
    for (int i = 0; i < 12; ++i) {
      Bytes nal{headers[rng() % sizeof(headers)]};
      const size_t len = rng() % 9;
      for (size_t k = 0; k < len; ++k) nal.push_back(static_cast<uint8_t>(rng()));
      nals.push_back(nal);
    }
    const std::vector<AccessUnit> units = GroupAccessUnits(nals);
    const PictureOrder o = ComputePictureOrder(nals, units);
    std::vector<uint32_t> sorted = o.display;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), units.size());
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "round " << round;
  }
  // The same for H.265 headers (SPS, PPS, IDR, CRA, TRAIL_R, TRAIL_N, RASL
  // and a slice of layer 1), 2 header bytes and 0 to 30 random ones.
  const uint8_t h265[][2] = {{0x42, 0x01}, {0x44, 0x01}, {0x26, 0x01}, {0x2A, 0x01},
                             {0x02, 0x01}, {0x00, 0x02}, {0x10, 0x01}, {0x02, 0x09}};
  for (int round = 0; round < 2000; ++round) {
    std::vector<Bytes> nals;
    for (int i = 0; i < 12; ++i) {
      const uint8_t* h = h265[rng() % (sizeof(h265) / sizeof(h265[0]))];
      Bytes nal{h[0], h[1]};
      const size_t len = rng() % 31;
      for (size_t k = 0; k < len; ++k) nal.push_back(static_cast<uint8_t>(rng()));
      nals.push_back(nal);
    }
    const std::vector<AccessUnit> units = GroupAccessUnits(nals, VideoCodec::kH265);
    const PictureOrder o = ComputePictureOrder(nals, units, VideoCodec::kH265);
    std::vector<uint32_t> sorted = o.display;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), units.size());
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "H.265 round " << round;
  }
}

}  // namespace
}  // namespace hostkit
