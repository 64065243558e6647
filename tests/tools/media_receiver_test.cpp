// The receiving host's frame bookkeeping: with a frame sink it keeps no
// closed frame, and what it remembers of closed frames stays within its cap
// however many frames a run closes.
#include <gtest/gtest.h>

#include <vector>

#include "media_receiver.h"
#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr uint32_t kStreamSsrc = 0x5EED0001;

// An RTP packet of payload type 98 holding one NAL unit.
Bytes SinglePacket(uint16_t seq, uint32_t ts, const Bytes& nal) {
  Bytes p = {0x80, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq),
             static_cast<uint8_t>(ts >> 24), static_cast<uint8_t>(ts >> 16), static_cast<uint8_t>(ts >> 8),
             static_cast<uint8_t>(ts), static_cast<uint8_t>(kStreamSsrc >> 24),
             static_cast<uint8_t>(kStreamSsrc >> 16), static_cast<uint8_t>(kStreamSsrc >> 8),
             static_cast<uint8_t>(kStreamSsrc)};
  p.insert(p.end(), nal.begin(), nal.end());
  return p;
}

Bytes Slice(uint8_t tag, size_t size) {
  Bytes nal(size, tag);
  nal[0] = 0x41;
  return nal;
}

class SinkReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rx_.Open(0x2222, error)) << error;
    rx_.SetFrameSink([this](DeliveredFrame& f) { taken_.push_back(f); });
  }
  void Send(uint16_t seq, uint32_t ts, const Bytes& nal, uint32_t at = 10) {
    const Bytes p = SinglePacket(seq, ts, nal);
    rx_.Input(p.data(), p.size(), at);
  }
  MediaReceiver rx_;
  std::vector<DeliveredFrame> taken_;
};

TEST_F(SinkReceiver, TakesEachClosedFrameInSequenceOrderAndKeepsNone) {
  // Each frame's two packets arrive out of order; the sink gets them in
  // sequence order, and nothing of a closed frame stays held.
  for (uint16_t f = 0; f < 3; ++f) {
    const uint16_t seq = static_cast<uint16_t>(100 + 2 * f);
    const uint32_t ts = 3000u * f;
    Send(static_cast<uint16_t>(seq + 1), ts, Slice(static_cast<uint8_t>(2 * f + 1), 300));
    Send(seq, ts, Slice(static_cast<uint8_t>(2 * f), 200));
    rx_.CloseFrame(ts);
    EXPECT_EQ(rx_.pending_bytes(), 0u) << "frame " << f;
  }
  ASSERT_EQ(taken_.size(), 3u);
  for (size_t f = 0; f < taken_.size(); ++f) {
    ASSERT_EQ(taken_[f].size(), 2u) << "frame " << f;
    EXPECT_EQ(taken_[f][0].bytes, Slice(static_cast<uint8_t>(2 * f), 200)) << "frame " << f;
    EXPECT_EQ(taken_[f][1].bytes, Slice(static_cast<uint8_t>(2 * f + 1), 300)) << "frame " << f;
    EXPECT_TRUE(taken_[f][0].complete && taken_[f][1].complete) << "frame " << f;
  }
  EXPECT_TRUE(rx_.frames().empty()) << "frames given to the sink are not kept";
  EXPECT_TRUE(rx_.AnnexB().empty());
  ASSERT_EQ(rx_.delivered().size(), 6u);
  EXPECT_EQ(rx_.delivered().at(101).first_length, 300u);
  EXPECT_TRUE(rx_.delivered().at(101).first_complete);
}

TEST_F(SinkReceiver, HoldsTheBytesOfOpenFramesUntilTheyClose) {
  Send(1, 1000, Slice(1, 500));
  Send(2, 2000, Slice(2, 700));
  EXPECT_EQ(rx_.pending_bytes(), 1200u);
  EXPECT_TRUE(taken_.empty());
  rx_.CloseFrame(1000);
  EXPECT_EQ(rx_.pending_bytes(), 700u);
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(taken_[0][0].bytes, Slice(1, 500));
}

TEST_F(SinkReceiver, RemembersOnlyTheLatestClosedFrames) {
  // A packet for a frame just closed is late; once as many frames as the
  // cap closed after it, its timestamp opens a frame again, so that the
  // memory of closed frames stays bounded over any run.
  Send(10, 90000, Slice(1, 100));
  rx_.CloseFrame(90000);
  Send(11, 90000, Slice(2, 100));
  EXPECT_EQ(rx_.late_units(), 1);
  EXPECT_TRUE(rx_.open_frames().empty());
  for (uint32_t f = 1; f <= MediaReceiver::kClosedRemembered; ++f) rx_.CloseFrame(90000 + 3000 * f);
  Send(12, 90000, Slice(3, 100));
  EXPECT_EQ(rx_.late_units(), 1) << "a frame closed before the last kClosedRemembered is forgotten";
  EXPECT_EQ(rx_.open_frames(), std::vector<uint32_t>{90000});
}

}  // namespace
}  // namespace hostkit
