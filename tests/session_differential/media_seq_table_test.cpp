// The paged table of stored media packets against a plain map: random
// stores and removals from a fixed seed, around page edges and across the
// wrap of the numbers, every answer and the count of pages in use checked
// after each step, the packets left freed by Clear (leak checking under
// the sanitizers sees the rest). The timestamp and marker kept beside each
// packet are its own, also where a page's slot held another packet before
// (a marker left set by the last one would start a frame that is not).
#include "media_seq_table.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

std::size_t PagesOf(const std::map<unsigned short, CTevRtpPacket*>& held) {
  std::set<int> pages;
  for (const auto& entry : held) pages.insert(entry.first >> tevrtp::MediaSeqTable::kPageBits);
  return pages.size();
}

TEST(MediaSeqTableTest, AnswersAsAMapOfTheNumbersStored) {
  struct Case {
    const char* what;
    unsigned short origin;
    int spread;
  };
  const Case cases[] = {
      {"within one page", 0x1200, 200},
      {"across page edges", 0x12F0, 700},
      {"across the wrap", 0xFF80, 600},
      {"scattered", 0, 65536},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tevrtp::MediaSeqTable table;
    std::map<unsigned short, CTevRtpPacket*> held;
    for (int op = 0; op < 4000; ++op) {
      const auto seq = static_cast<unsigned short>(c.origin + rng() % static_cast<unsigned int>(c.spread));
      if (held.count(seq) == 0 && rng() % 3 != 0) {
        auto packet = std::make_unique<CTevRtpPacket>(16);
        packet->set_timestamp(static_cast<unsigned int>(rng()));
        packet->set_marker_flag(rng() % 2 == 0);
        held[seq] = packet.get();
        table.Put(seq, packet.release());
      } else {
        CTevRtpPacket* expected = held.count(seq) != 0 ? held[seq] : nullptr;
        std::unique_ptr<CTevRtpPacket> taken(table.Take(seq));
        ASSERT_EQ(taken.get(), expected) << seq;
        held.erase(seq);
      }
      ASSERT_EQ(table.size(), held.size());
      ASSERT_EQ(table.PagesInUse(), PagesOf(held));
      for (int probe = -2; probe <= 2; ++probe) {
        const auto near = static_cast<unsigned short>(seq + probe);
        ASSERT_EQ(table.Get(near), held.count(near) != 0 ? held[near] : nullptr) << near;
        if (held.count(near) == 0) continue;
        ASSERT_EQ(table.TimestampOf(near), held[near]->get_timestamp()) << near;
        ASSERT_EQ(table.MarkerOf(near), held[near]->get_marker_flag()) << near;
      }
    }
    for (const auto& entry : held) ASSERT_EQ(table.Get(entry.first), entry.second);
    table.Clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.PagesInUse(), 0u);
    for (const auto& entry : held) EXPECT_EQ(table.Get(entry.first), nullptr);
  }
}

}  // namespace
