// The receive store on its own: what a dropped frame takes with it, the
// charge it gives back, a frame made again under a timestamp that left, and
// the ascending views across the wrap of the sequence numbers.
#include "receive_store.h"

#include <gtest/gtest.h>

#include "receive_test_util.h"

namespace rx_test {
namespace {

class ReceiveStoreTest : public ::testing::Test {
 protected:
  // A media packet stored and listed in the frame of ts, as the session
  // stores one.
  void Store(std::uint16_t seq, std::uint32_t ts, unsigned int now, bool edges = true) {
    const Bytes d = Rtp(seq, ts, Payload(0x41, 30, seq));
    CTevRtpPacket* p = store.pool().Take(const_cast<std::uint8_t*>(d.data()), static_cast<int>(d.size()), false);
    charges += tevrtp::ReceiveStore::ChargeOf(*p);
    store.PutMedia(seq, p);
    store.SetEdges(seq, edges, edges);
    store.ListMedia(ts, seq, now);
  }

  tevrtp::ReceiveStore store;
  std::size_t charges = 0;
};

TEST_F(ReceiveStoreTest, DroppedFrameTakesExactlyItsPacketsAndTheirCharge) {
  Store(65535, 10, 100);
  Store(0, 10, 100);
  Store(7, 20, 150);
  EXPECT_EQ(store.HeldBytes(), charges);
  EXPECT_EQ(store.MediaNumbers(), (std::vector<unsigned short>{0, 7, 65535}));
  EXPECT_EQ(store.FrameTimestamps(), (std::vector<unsigned int>{10, 20}));
  ASSERT_NE(store.Frame(10), nullptr);  // the frame asked for last is remembered; dropping must forget it
  store.DropFrame(10);
  EXPECT_EQ(store.MediaNumbers(), std::vector<unsigned short>{7});
  EXPECT_EQ(store.Media(65535), nullptr);
  EXPECT_EQ(store.Frame(10), nullptr);
  EXPECT_EQ(store.HeldBytes(), tevrtp::ReceiveStore::ChargeOf(*store.Media(7)));
  unsigned short end = 0;
  EXPECT_EQ(store.FindUnitEnd(0, &end), 0);  // the boundary index forgot them too
  // The timestamp comes back: a new record, made now, listing only the new packet.
  Store(1, 10, 900);
  const frame_info_t* again = store.Frame(10);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->createTime, 900u);
  EXPECT_EQ(again->mediaSeqList, std::vector<unsigned short>{1});
  EXPECT_TRUE(again->unitMap.empty());
}

TEST_F(ReceiveStoreTest, ExpiryGoesOldestFirstAndStopsAtTheWindow) {
  // Frame records and their age entries are reused as frames come and go.
  for (unsigned int i = 0; i < 3000; ++i) {
    Store(static_cast<std::uint16_t>(i), i * 3000, 1000 + i);
    store.DropFramesOlderThan(1000 + i, 50);
    ASSERT_LE(store.FrameCount(), 51u) << i;
  }
  EXPECT_EQ(store.FrameTimestamps().front(), (2999u - 50u) * 3000u);
  EXPECT_EQ(store.MediaCount(), 51u);
  store.Clear();
  EXPECT_EQ(store.MediaCount(), 0u);
  EXPECT_EQ(store.FrameCount(), 0u);
  EXPECT_EQ(store.HeldBytes(), 0u);
}

}  // namespace
}  // namespace rx_test
