// The model cache: one build per pair while held, emptied by the last
// release, and safe when several threads use it at once.
#include "rs_model_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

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

// Sessions on several threads: each holds the cache, asks for a few pairs,
// codes with them and lets go, while the first models of the process (and
// the field tables with them) are being built.
TEST_F(RsModelCacheTest, ConcurrentHoldersAndModels) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  RsMapRetain();  // keeps models alive across the rounds of all threads
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        RsMapRetain();
        const int k = 1 + (t + round) % 8;
        rs_param_* model = GetRsModel(k, k + 1 + round % 4);
        if (model == nullptr || model->k != k || GetRsModel(k, model->n) != model)
          failures.fetch_add(1);
        // Private models too, racing with the cache's builds.
        rs_param_* own = CRsFec::CreateRsModel(k, k + 2);
        if (own == nullptr) failures.fetch_add(1);
        CRsFec::DeleteRsModel(own);
        RsMapRelease();
      }
    });
  }
  go.store(true);
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  const auto snapshot = InspectRsCache();
  EXPECT_EQ(snapshot.holders, 1);
  EXPECT_EQ(snapshot.entries.size(), 8u * 4u);
  RsMapRelease();
  EXPECT_TRUE(InspectRsCache().entries.empty());
}

}  // namespace
