// The packet pool's spares: packets given back are handed out again for
// datagrams of their size class, counted in SpareBytes, and kept only up
// to the limit the owner set (never above kMaxSpareBytes); beyond it a
// packet given back is freed (leak checking under the sanitizers sees
// one that is neither kept nor freed).
#include "packet_pool.h"

#include <gtest/gtest.h>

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

}  // namespace
