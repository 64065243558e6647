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

// The record of a large frame goes back to the spares and is made again
// for the small frames after it: each lists exactly its own numbers, and
// the large frame's room went back with it instead of staying with a
// record that lives out the lifetime. A frame dropped out of the expiry
// order's middle leaves the others' order as it was.
TEST_F(ReceiveStoreTest, ReusedRecordsListOnlyTheirFrameAndKeepATypicalRoom) {
  std::uint16_t seq = 0;
  unsigned int now = 1000;
  for (unsigned int f = 0; f < 40; ++f, now += 33) {
    for (int i = 0; i < 8; ++i) Store(seq++, f * 3000, now);
    store.DropFramesOlderThan(now, 100);
  }
  const unsigned int large = 40 * 3000;
  std::vector<unsigned short> largeNumbers;
  for (int i = 0; i < 1000; ++i) {
    largeNumbers.push_back(seq);
    Store(seq++, large, now);
  }
  ASSERT_NE(store.Frame(large), nullptr);
  EXPECT_EQ(store.Frame(large)->mediaSeqList, largeNumbers);
  now += 33;
  Store(seq++, large + 3000, now);
  Store(seq++, large + 6000, now);
  // Out of the order's middle, then the oldest by age: the large frame.
  store.DropFrame(large + 3000);
  store.DropFramesOlderThan(now + 5000, 0);
  EXPECT_EQ(store.FrameCount(), 0u);
  EXPECT_EQ(store.HeldBytes(), 0u);
  for (unsigned int f = 0; f < 300; ++f, now += 33) {
    const unsigned int ts = large + 9000 + f * 3000;
    std::vector<unsigned short> listed;
    for (int i = 0; i < 8; ++i) {
      listed.push_back(seq);
      Store(seq++, ts, now);
    }
    const frame_info_t* frame = store.Frame(ts);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->mediaSeqList, listed) << f;
    ASSERT_LT(frame->mediaSeqList.capacity(), 1000u) << f;
    store.DropFramesOlderThan(now, 100);
  }
  std::uint64_t kept = 0;
  for (unsigned int ts : store.FrameTimestamps()) kept += store.Frame(ts)->mediaSeqList.size();
  EXPECT_EQ(kept, store.MediaCount());
}

}  // namespace
}  // namespace rx_test
