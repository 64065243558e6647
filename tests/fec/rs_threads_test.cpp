// The codec and the model cache from several threads at once, for the
// ThreadSanitizer stage. Each test runs in a process of its own under
// ctest, so the first models (and with them the field tables and the
// kernel choice) are built while the threads race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "rs_fec.h"
#include "rs_model_cache.h"
#include "rs_model_cache_internal.h"

namespace {

using tevrtp::fec::InspectRsCache;

constexpr int kThreads = 8;

// Releases every holder a failed test may have left.
class RsThreadsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (InspectRsCache().holders > 0) RsMapRelease();
  }
};

void StartTogether(std::vector<std::thread>& threads, std::atomic<bool>& go) {
  go.store(true);
  for (auto& th : threads) th.join();
}

// Sessions on several threads: each holds the cache, asks for a few pairs
// and lets go, while private models are built beside the cache's.
TEST_F(RsThreadsTest, HoldersAndModelsFromManyThreads) {
  constexpr int kRounds = 200;
  RsMapRetain();  // keeps the cached models alive across all rounds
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
        rs_param_* own = CRsFec::CreateRsModel(k, k + 2);
        if (own == nullptr) failures.fetch_add(1);
        CRsFec::DeleteRsModel(own);
        RsMapRelease();
      }
    });
  }
  StartTogether(threads, go);
  EXPECT_EQ(failures.load(), 0);
  const auto snapshot = InspectRsCache();
  EXPECT_EQ(snapshot.holders, 1);
  EXPECT_EQ(snapshot.entries.size(), 8u * 4u);
  RsMapRelease();
  EXPECT_TRUE(InspectRsCache().entries.empty());
}

// One shared model, many coders: a model is read-only once built.
TEST_F(RsThreadsTest, CodingWithOneModelFromManyThreads) {
  RsMapRetain();
  constexpr int k = 10;
  constexpr int m = 4;
  constexpr int kSize = 1200;
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t));
      std::vector<std::vector<unsigned char>> blocks(k + 2 * m, std::vector<unsigned char>(kSize));
      for (int i = 0; i < k; ++i)
        for (auto& b : blocks[i]) b = static_cast<unsigned char>(rng());
      std::vector<unsigned char*> src, fec, out;
      for (int i = 0; i < k; ++i) src.push_back(blocks[i].data());
      for (int j = 0; j < m; ++j) fec.push_back(blocks[k + j].data());
      for (int j = 0; j < m; ++j) out.push_back(blocks[k + m + j].data());
      std::vector<int> index(k);
      std::iota(index.begin(), index.end(), t % (m + 1));  // lose up to m sources
      std::vector<unsigned char*> received;
      for (int p : index) received.push_back(p < k ? src[p] : fec[p - k]);
      std::vector<int> which(m);
      std::iota(which.begin(), which.end(), 0);
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 50; ++round) {
        rs_param_* model = GetRsModel(k, k + m);
        if (model == nullptr || CRsFec::Encode(model, src.data(), kSize, fec.data()) != 0 ||
            CRsFec::Decode(model, received.data(), kSize, index.data(), out.data(), which.data(),
                           m) != 0) {
          failures.fetch_add(1);
          continue;
        }
        for (int s = 0; s < m; ++s)
          if (blocks[k + m + s] != blocks[s]) failures.fetch_add(1);
      }
    });
  }
  StartTogether(threads, go);
  EXPECT_EQ(failures.load(), 0);
  RsMapRelease();
}

}  // namespace
