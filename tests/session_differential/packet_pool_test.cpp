// The packet pool's spares: packets given back are handed out again for
// datagrams of their size class, counted in SpareBytes, and kept only up
// to the limit the owner set (never above kMaxSpareBytes); beyond it a
// packet given back is freed (leak checking under the sanitizers sees
// one that is neither kept nor freed).
#include "packet_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using tevrtp::PacketPool;

TEST(PacketPoolTest, KeepsSparesUpToItsLimitAndHandsThemOutAgain) {
  struct Case {
    const char* what;
    std::size_t limit;  // 0: not set
    int packets;
    std::size_t kept;
  };
  constexpr int kLen = 1100;  // class of 1152 bytes
  const Case cases[] = {
      {"default limit keeps them all", 0, 20, 20 * 1152},
      {"limit of five", 5 * 1152, 20, 5 * 1152},
      {"limit between two", 5 * 1152 + 100, 20, 5 * 1152},
      {"above the cap is the cap", PacketPool::kMaxSpareBytes * 2, 20, 20 * 1152},
  };
  std::vector<unsigned char> datagram(kLen, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacketPool pool;
    if (c.limit != 0) pool.SetSpareLimit(c.limit);
    std::vector<CTevRtpPacket*> taken;
    for (int i = 0; i < c.packets; ++i) taken.push_back(pool.Take(datagram.data(), kLen, false));
    EXPECT_EQ(pool.SpareBytes(), 0u);
    for (CTevRtpPacket* p : taken) pool.Give(p);
    EXPECT_EQ(pool.SpareBytes(), c.kept);
    // The spares come back, newest first, for datagrams of their class.
    CTevRtpPacket* again = pool.Take(datagram.data(), kLen - 10, false);
    ASSERT_NE(again, nullptr);
    const std::size_t keptCount = c.kept / 1152;
    EXPECT_EQ(again, taken[keptCount - 1]);
    EXPECT_EQ(again->get_packet_size(), kLen - 10);
    EXPECT_EQ(pool.SpareBytes(), c.kept - 1152);
    pool.Give(again);
  }
}

// A datagram takes a spare of its own class first, then of one of the
// three classes above it, and past those a new packet of its own class.
TEST(PacketPoolTest, ADatagramBorrowsASpareFromUpToThreeClassesAbove) {
  struct Case {
    int spareLen;
    int len;
    bool reused;
  };
  const Case cases[] = {
      {1000, 1000, true},   // 1024, its own class
      {1100, 1000, true},   // 1152, two classes above
      {1200, 1000, true},   // 1216, three above
      {1250, 1000, false},  // 1280, four above
      {900, 1000, false},   // 960, below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spareLen);
    std::vector<unsigned char> datagram(static_cast<std::size_t>(std::max(c.spareLen, c.len)), 0x33);
    PacketPool pool;
    CTevRtpPacket* spare = pool.Take(datagram.data(), c.spareLen, false);
    const int spareBuffer = spare->get_buffer_size();
    pool.Give(spare);
    CTevRtpPacket* taken = pool.Take(datagram.data(), c.len, false);
    EXPECT_EQ(taken == spare, c.reused);
    EXPECT_EQ(taken->get_buffer_size(), c.reused ? spareBuffer : (c.len + 63) / 64 * 64);
    EXPECT_EQ(taken->get_packet_size(), c.len);
    EXPECT_EQ(pool.SpareBytes(), c.reused ? 0u : static_cast<std::size_t>(spareBuffer));
    pool.Give(taken);
  }
}

}  // namespace
