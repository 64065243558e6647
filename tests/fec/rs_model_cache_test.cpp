// The model cache: one build per pair while held, emptied by the last
// release. Its use from several threads: rs_threads_test.cpp.
#include "rs_model_cache.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "rs_model_cache_internal.h"

namespace {

using tevrtp::fec::InspectRsCache;

uint32_t Key(int k, int n) { return (static_cast<uint32_t>(k) << 16) | static_cast<uint32_t>(n); }

// Every test starts and ends with no holder and an empty cache.
class RsModelCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    while (InspectRsCache().holders > 0) RsMapRelease();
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
  EXPECT_EQ(InspectRsCache().entries.size(), 1u);
  RsMapRelease();
}

TEST_F(RsModelCacheTest, PairsWhoseKeyWouldAliasAreRefusedWithoutAnEntry) {
  RsMapRetain();
  ASSERT_NE(GetRsModel(4, 6), nullptr);
  EXPECT_EQ(GetRsModel(4, 6 + 65536), nullptr);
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
  RsMapRetain();
  EXPECT_TRUE(InspectRsCache().entries.empty());
  RsMapRelease();
}

}  // namespace
