// The model cache: one build per pair while held, emptied by the last
// release. Its use from several threads: rs_threads_test.cpp.
#include "rs_model_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rs_model_cache_internal.h"

namespace {

using tevrtp::fec::InspectRsCache;

// Drives the cache through its holder count and reads the outcome from InspectRsCache snapshots.
// RsMapRetain and RsMapRelease move the count, GetRsModel hands out a raw pointer that the cache
// keeps alive, and AcquireRsModel returns a shared pointer that keeps the model alive by itself.
// The cache is shared by the whole process, so the fixture empties it around each test. Expected
// keys carry k in the upper and n in the lower 16 bits: (4, 6) is 0x00040006.
uint32_t Key(int k, int n) { return (static_cast<uint32_t>(k) << 16) | static_cast<uint32_t>(n); }

// Every test starts and ends with no holder and an empty cache.
class RsModelCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    while (InspectRsCache().holders > 0) RsMapRelease();
    // Models can be cached while the count is zero, and then the loop does nothing; one more
    // release drops them and leaves the count at zero.
    RsMapRelease();
  }
};

TEST_F(RsModelCacheTest, OneHolderGetsTheSameModelTwice) {
  RsMapRetain();
  rs_param_* first = GetRsModel(4, 6);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->k, 4);
  EXPECT_EQ(first->n, 6);
  EXPECT_EQ(GetRsModel(4, 6), first);
  EXPECT_NE(GetRsModel(6, 4 + 6), first);
  const auto snapshot = InspectRsCache();
  EXPECT_EQ(snapshot.holders, 1);
  ASSERT_EQ(snapshot.entries.size(), 2u);
  EXPECT_EQ(snapshot.entries[0].first, Key(4, 6));
  EXPECT_EQ(snapshot.entries[1].first, Key(6, 10));
  RsMapRelease();
}

TEST_F(RsModelCacheTest, LastReleaseEmptiesTheCache) {
  RsMapRetain();
  RsMapRetain();
  ASSERT_NE(GetRsModel(4, 6), nullptr);
  RsMapRelease();
  EXPECT_EQ(InspectRsCache().entries.size(), 1u) << "a holder remains";
  RsMapRelease();
  const auto snapshot = InspectRsCache();
  EXPECT_EQ(snapshot.holders, 0);
  EXPECT_TRUE(snapshot.entries.empty());
}

TEST_F(RsModelCacheTest, ReleaseThenRetainBuildsANewModel) {
  RsMapRetain();
  ASSERT_NE(GetRsModel(4, 6), nullptr);
  RsMapRelease();
  RsMapRetain();
  EXPECT_TRUE(InspectRsCache().entries.empty());
  // The old pointer is not compared, because a new model may be given the same address.
  EXPECT_NE(GetRsModel(4, 6), nullptr);
  EXPECT_EQ(InspectRsCache().entries.size(), 1u);
  RsMapRelease();
}

TEST_F(RsModelCacheTest, RefusedPairLeavesANullEntryAndIsTriedAgain) {
  RsMapRetain();
  EXPECT_EQ(GetRsModel(5, 4), nullptr);
  auto snapshot = InspectRsCache();
  ASSERT_EQ(snapshot.entries.size(), 1u);
  EXPECT_EQ(snapshot.entries[0].first, (5u << 16) | 4u);
  EXPECT_EQ(snapshot.entries[0].second, nullptr);
  EXPECT_EQ(GetRsModel(5, 4), nullptr);
  // The second attempt reuses the key of the null entry instead of adding another.
  EXPECT_EQ(InspectRsCache().entries.size(), 1u);
  RsMapRelease();
}

TEST_F(RsModelCacheTest, PairsWhoseKeyWouldAliasAreRefusedWithoutAnEntry) {
  RsMapRetain();
  ASSERT_NE(GetRsModel(4, 6), nullptr);
  // Without a range check, 65542 would spill into the upper half and give 0x00050006, the key of
  // (5, 6).
  EXPECT_EQ(GetRsModel(4, 6 + 65536), nullptr);
  // Shifting this k drops its high bits and gives 0x00040006, the key of the model cached above.
  EXPECT_EQ(GetRsModel(4 - 65536, 6), nullptr);
  EXPECT_EQ(GetRsModel(-1, 6), nullptr);
  EXPECT_EQ(GetRsModel(4, -65530), nullptr);
  EXPECT_EQ(InspectRsCache().entries.size(), 1u);
  RsMapRelease();
}

TEST_F(RsModelCacheTest, ExtraReleasesHoldTheCountAtZero) {
  RsMapRelease();
  RsMapRelease();
  EXPECT_EQ(InspectRsCache().holders, 0);
  // A model is handed out even with no holder, and the next release clears it.
  ASSERT_NE(GetRsModel(3, 5), nullptr);
  RsMapRelease();
  EXPECT_EQ(InspectRsCache().holders, 0);
  EXPECT_TRUE(InspectRsCache().entries.empty());
  RsMapRetain();
  EXPECT_EQ(InspectRsCache().holders, 1);
  RsMapRelease();
}

TEST_F(RsModelCacheTest, ModelWithoutHoldersIsDiscardedByTheNextRetain) {
  ASSERT_NE(GetRsModel(4, 6), nullptr);
  EXPECT_EQ(InspectRsCache().entries.size(), 1u);
  // Going from zero to one holder starts with an empty cache, so callers should retain before they
  // ask for a model.
  RsMapRetain();
  EXPECT_TRUE(InspectRsCache().entries.empty());
  RsMapRelease();
}

// FEC headers may name every pair: the cache keeps the pairs asked for
// last, and a model in use outlives its place in the cache.
TEST_F(RsModelCacheTest, EveryPairAskedForLeavesABoundedCache) {
  RsMapRetain();
  const std::shared_ptr<rs_param_> leased = tevrtp::fec::AcquireRsModel(10, 14);
  rs_param_* handed = GetRsModel(4, 6);
  ASSERT_NE(leased, nullptr);
  ASSERT_NE(handed, nullptr);
  // 40 * 10 = 400 pairs pass through a cache that keeps 64. They include (4, 6) and (10, 14)
  // again, but 300 or more later pairs push both out.
  for (int k = 1; k <= 40; ++k) {
    for (int n = k + 1; n <= k + 10; ++n) ASSERT_NE(tevrtp::fec::AcquireRsModel(k, n), nullptr);
  }
  const auto snapshot = InspectRsCache();
  EXPECT_EQ(snapshot.entries.size(), 64u);
  bool newest = false;
  for (const auto& entry : snapshot.entries) {
    EXPECT_NE(entry.first, Key(4, 6));
    newest = newest || entry.first == Key(40, 50);
  }
  EXPECT_TRUE(newest);
  // Both models are still whole (the sanitizer builds see any use after free).
  std::vector<unsigned char> a(16, 1), b(16, 2), out(16 * 4, 0);
  unsigned char* src[10];
  unsigned char* parity[4];
  for (int i = 0; i < 10; ++i) src[i] = i % 2 ? a.data() : b.data();
  for (int i = 0; i < 4; ++i) parity[i] = out.data() + 16 * i;
  EXPECT_EQ(CRsFec::Encode(leased.get(), src, 16, parity), 0);
  EXPECT_EQ(handed->k, 4);
  EXPECT_EQ(handed->n, 6);
  // The raw pointer handed must not be used after this release; leased still owns its model.
  RsMapRelease();
}

}  // namespace
