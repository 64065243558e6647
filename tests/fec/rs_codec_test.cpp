// Encode and Decode: every choice of received blocks rebuilds every source,
// ragged block sizes, and the refusals that must leave outputs untouched.
// Run over every kernel variant this machine supports.
#include "rs_fec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gf_kernels.h"
#include "kernel_params.h"

namespace {

// Runs CRsFec::Encode and Decode against each other under a forced kernel. Positions 0 to k-1 name
// sources and k to n-1 name parities; index[i] gives the position of the i-th received block, and
// which[i] the source wanted in the i-th output. Both calls return 0 on success and 1 on refusal.
// Output buffers are prefilled with a marker byte, often with one byte to spare, so that stray
// writes show. The kernel choice is shared state, which the fixture saves and puts back around a
// test.
struct ModelDeleter {
  void operator()(rs_param_* m) const { CRsFec::DeleteRsModel(m); }
};
using ModelPtr = std::unique_ptr<rs_param_, ModelDeleter>;
using Block = std::vector<uint8_t>;

// Block i gets sizes[i] random bytes, so sizes needs at least count entries. The generator is
// taken by reference so that successive calls draw fresh data.
std::vector<Block> RandomBlocks(std::mt19937& rng, int count, const std::vector<int>& sizes) {
  std::vector<Block> blocks(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    blocks[i].resize(static_cast<std::size_t>(sizes[i]));
    for (auto& b : blocks[i]) b = static_cast<uint8_t>(rng());
  }
  return blocks;
}

// The pointers refer to the caller's storage, hence the non-const reference; resizing a block
// afterwards can leave its pointer dangling.
std::vector<unsigned char*> Pointers(std::vector<Block>& blocks) {
  std::vector<unsigned char*> p;
  for (auto& b : blocks) p.push_back(b.data());
  return p;
}

// The n blocks of one code: sources then parities.
std::vector<Block> EncodeAll(rs_param_* model, std::vector<Block> sources, int size) {
  // With n equal to k this is empty and Encode has no parity to write.
  std::vector<Block> parity(static_cast<std::size_t>(model->n - model->k), Block(size));
  auto src = Pointers(sources);
  auto fec = Pointers(parity);
  // EXPECT is used because a fatal ASSERT cannot return from a function that yields a value.
  EXPECT_EQ(CRsFec::Encode(model, src.data(), size, fec.data()), 0);
  // Appending parity j here puts it at index k + j, so an index into the result is also the
  // block's position in the code.
  sources.insert(sources.end(), parity.begin(), parity.end());
  return sources;
}

// Decodes every source from the blocks at the given positions and checks
// them against the originals.
void ExpectRebuilds(rs_param_* model, std::vector<Block>& all, std::vector<int> positions,
                    int size) {
  const int k = model->k;
  std::vector<unsigned char*> received;
  for (int p : positions) received.push_back(all[p].data());
  // One byte more than the block size is allocated, and its 0xA5 must survive the decode.
  std::vector<Block> out(static_cast<std::size_t>(k), Block(size + 1, 0xA5));
  auto outp = Pointers(out);
  std::vector<int> which(static_cast<std::size_t>(k));
  std::iota(which.begin(), which.end(), 0);
  ASSERT_EQ(CRsFec::Decode(model, received.data(), size, positions.data(), outp.data(),
                           which.data(), k),
            0);
  for (int s = 0; s < k; ++s) {
    ASSERT_TRUE(std::equal(all[s].begin(), all[s].end(), out[s].begin()))
        << "source " << s << " of (" << k << ", " << model->n << ")";
    ASSERT_EQ(out[s][size], 0xA5) << "wrote past the block";
  }
}

class RsCodecTest : public tevrtp_test::ForcedGfKernelTest {
 protected:
  std::mt19937 rng_{20240611};
};

TEST_P(RsCodecTest, KnownParityBytes) {
  ModelPtr model(CRsFec::CreateRsModel(2, 3));  // parity row [0x03, 0x02]
  // The first column mixes both sources; the others leave one source zero and so show a single
  // coefficient at work.
  Block s0 = {0x01, 0x80, 0x00, 0xFF};
  Block s1 = {0x01, 0x00, 0x80, 0x00};
  Block parity(4, 0xEE);
  unsigned char* src[] = {s0.data(), s1.data()};
  unsigned char* fec[] = {parity.data()};
  ASSERT_EQ(CRsFec::Encode(model.get(), src, 4, fec), 0);
  // 3*1 ^ 2*1; 3*0x80 = 0x1D ^ 0x80; 2*0x80 = 0x1D; 3*0xFF = 0xE3 ^ 0xFF.
  EXPECT_EQ(parity, (Block{0x01, 0x9D, 0x1D, 0x1C}));
}

TEST_P(RsCodecTest, EveryChoiceOfReceivedBlocksRebuildsEverySource) {
  // 37 is no multiple of 16, 32 or 64, so code working in registers of those widths is left with a
  // tail.
  constexpr int kSize = 37;
  for (int k = 1; k <= 6; ++k) {
    for (int n = k; n <= 10; ++n) {
      ModelPtr model(CRsFec::CreateRsModel(k, n));
      ASSERT_NE(model, nullptr);
      auto all = EncodeAll(model.get(), RandomBlocks(rng_, k, std::vector<int>(k, kSize)), kSize);
      // Walk all k-subsets of n positions via a selection mask.
      std::vector<bool> pick(static_cast<std::size_t>(n), false);
      // Starting with the set flags in front gives the largest arrangement, so prev_permutation
      // visits each subset once before it returns false. For k = 2, n = 3 the masks are 110, 101,
      // 011.
      std::fill(pick.begin(), pick.begin() + k, true);
      bool reversed = false;
      do {
        std::vector<int> positions;
        for (int p = 0; p < n; ++p)
          if (pick[p]) positions.push_back(p);
        // Order must not matter: alternate ascending and descending.
        if (reversed) std::reverse(positions.begin(), positions.end());
        reversed = !reversed;
        ExpectRebuilds(model.get(), all, positions, kSize);
        // A failed ASSERT leaves just the helper, so the caller has to look for it and stop.
        if (HasFatalFailure()) return;
      } while (std::prev_permutation(pick.begin(), pick.end()));
    }
  }
}

TEST_P(RsCodecTest, LargeCodesRebuildFromSampledLosses) {
  for (auto [k, n] : {std::pair{48, 64}, {200, 256}}) {
    ModelPtr model(CRsFec::CreateRsModel(k, n));
    ASSERT_NE(model, nullptr);
    constexpr int kSize = 70;
    auto all = EncodeAll(model.get(), RandomBlocks(rng_, k, std::vector<int>(k, kSize)), kSize);
    std::vector<int> positions(static_cast<std::size_t>(n));
    std::iota(positions.begin(), positions.end(), 0);
    for (int trial = 0; trial < 12; ++trial) {
      std::shuffle(positions.begin(), positions.end(), rng_);
      // A random k of the n positions, in shuffled order. Trial 0 replaces them with n-k to n-1:
      // for (48, 64) that is 16 to 63, so sources 0 to 15 are lost and the 16 parities stand in.
      std::vector<int> received(positions.begin(), positions.begin() + k);
      // The hardest case too: every parity block in, as many sources lost.
      if (trial == 0) std::iota(received.begin(), received.end(), n - k);
      ExpectRebuilds(model.get(), all, received, kSize);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_P(RsCodecTest, RaggedSourcesCountAsZeroPadded) {
  ModelPtr model(CRsFec::CreateRsModel(2, 4));
  Block s0(10), s1 = {1, 2, 3, 4};
  for (int i = 0; i < 10; ++i) s0[i] = static_cast<uint8_t>(0x30 + 7 * i);
  // The same source with its zeros written out serves as the reference for the ragged call.
  Block padded = s1;
  padded.resize(10, 0);
  std::vector<Block> ragged_parity(2, Block(11, 0xEE));
  unsigned char* src[] = {s0.data(), s1.data()};
  auto fec = Pointers(ragged_parity);
  // The parity length follows the largest size, here 10, which leaves byte 10 of the buffers as a
  // marker.
  int sizes[] = {10, 4};
  ASSERT_EQ(CRsFec::Encode(model.get(), src, sizes, fec.data()), 0);

  std::vector<Block> plain_parity(2, Block(10));
  unsigned char* padded_src[] = {s0.data(), padded.data()};
  auto plain = Pointers(plain_parity);
  ASSERT_EQ(CRsFec::Encode(model.get(), padded_src, 10, plain.data()), 0);
  for (int j = 0; j < 2; ++j) {
    EXPECT_TRUE(std::equal(plain_parity[j].begin(), plain_parity[j].end(),
                           ragged_parity[j].begin()));
    EXPECT_EQ(ragged_parity[j][10], 0xEE) << "parity written past the largest size";
  }

  // Lose the short source; rebuild it from s0 and the second parity block.
  unsigned char* blocks[] = {ragged_parity[1].data(), s0.data()};
  int block_sizes[] = {10, 10};
  // Position 3 is the parity row [0x05, 0x04], so source 1 is (parity ^ 5 * s0) / 4. In the first
  // byte s0 is 0x30 and s1 is 1: the parity is 0xF0 ^ 4 = 0xF4, and (0xF4 ^ 0xF0) / 4 gives 1
  // again.
  int index[] = {3, 0};
  Block rebuilt(11, 0xEE);
  unsigned char* out[] = {rebuilt.data()};
  int which[] = {1};
  ASSERT_EQ(CRsFec::Decode(model.get(), blocks, block_sizes, index, out, which, 1), 0);
  // Decode is not told the lost block's own length, so the result has the padded length of 10.
  EXPECT_EQ(rebuilt, (Block{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0xEE}));
}

TEST_P(RsCodecTest, ReceivedSourcesComeBackPaddedToTheLargestSize) {
  ModelPtr model(CRsFec::CreateRsModel(3, 5));
  Block a = {9, 8, 7, 6, 5}, b = {1, 2}, c = {0xFF, 0xFE, 0xFD};
  unsigned char* blocks[] = {c.data(), a.data(), b.data()};
  int sizes[] = {3, 5, 2};
  // The blocks arrive as sources 2, 0, 1, and which asks for 1, 2, 0. The two orders differ, so
  // mixing up received slots, positions and output slots would show.
  int index[] = {2, 0, 1};
  std::vector<Block> out(3, Block(6, 0xEE));
  auto outp = Pointers(out);
  int which[] = {1, 2, 0};
  ASSERT_EQ(CRsFec::Decode(model.get(), blocks, sizes, index, outp.data(), which, 3), 0);
  // The caller's arrays are only read.
  EXPECT_EQ(std::vector<int>(sizes, sizes + 3), (std::vector<int>{3, 5, 2}));
  EXPECT_EQ(std::vector<int>(index, index + 3), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(std::vector<int>(which, which + 3), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(blocks[0], c.data());
  EXPECT_EQ(blocks[2], b.data());
  EXPECT_EQ(out[0], (Block{1, 2, 0, 0, 0, 0xEE}));
  EXPECT_EQ(out[1], (Block{0xFF, 0xFE, 0xFD, 0, 0, 0xEE}));
  EXPECT_EQ(out[2], (Block{9, 8, 7, 6, 5, 0xEE}));
}

TEST_P(RsCodecTest, EncodeWithoutParityWritesNothing) {
  ModelPtr model(CRsFec::CreateRsModel(3, 3));
  // One buffer can stand for three sources because they are inputs, and with n equal to k the null
  // parity array has nothing to receive.
  Block s(8, 1);
  unsigned char* src[] = {s.data(), s.data(), s.data()};
  EXPECT_EQ(CRsFec::Encode(model.get(), src, 8, nullptr), 0);
}

// One bad argument set for a (3, 5) model; the length of which is also the count passed to Decode.
struct Refusal {
  const char* name;
  std::vector<int> index;
  std::vector<int> which;
  int size;
};

TEST_P(RsCodecTest, RefusedDecodesLeaveOutputsUntouched) {
  ModelPtr model(CRsFec::CreateRsModel(3, 5));
  auto all = EncodeAll(model.get(), RandomBlocks(rng_, 3, {16, 16, 16}), 16);
  const Refusal cases[] = {
      {"position twice", {0, 3, 3}, {1}, 16},
      {"source twice", {1, 1, 4}, {0}, 16},
      {"position n", {0, 1, 5}, {2}, 16},
      {"position far beyond n", {0, 1, 1000}, {2}, 16},
      {"negative position", {0, -1, 4}, {1}, 16},
      {"wanted position is a parity", {0, 1, 4}, {3}, 16},
      {"negative wanted position", {0, 1, 4}, {-1}, 16},
      {"negative size", {0, 1, 4}, {2}, -1},
  };
  for (const Refusal& c : cases) {
    std::vector<unsigned char*> blocks;
    // Positions outside the code borrow block 0, so the pointers stay valid and the refusal has to
    // come from the index itself.
    for (int p : c.index) blocks.push_back(all[(p >= 0 && p < 5) ? p : 0].data());
    Block out(16, 0x5A);
    std::vector<unsigned char*> outp(c.which.size(), out.data());
    // Decode takes plain int pointers, hence the casts.
    EXPECT_EQ(CRsFec::Decode(model.get(), blocks.data(), c.size, const_cast<int*>(c.index.data()),
                             outp.data(), const_cast<int*>(c.which.data()),
                             static_cast<int>(c.which.size())),
              1)
        << c.name;
    EXPECT_EQ(out, Block(16, 0x5A)) << c.name;
  }
}

TEST_P(RsCodecTest, LargestCodeRefusesToDecode) {
  ModelPtr model(CRsFec::CreateRsModel(256, 256));
  ASSERT_NE(model, nullptr);
  std::vector<Block> blocks(256, Block(4, 7));
  auto bp = Pointers(blocks);
  std::vector<int> index(256);
  std::iota(index.begin(), index.end(), 0);
  Block out(4, 0x5A);
  unsigned char* outp[] = {out.data()};
  // Source 0 is among the received blocks, yet the call is still refused at k = 256.
  int which[] = {0};
  EXPECT_EQ(CRsFec::Decode(model.get(), bp.data(), 4, index.data(), outp, which, 1), 1);
  EXPECT_EQ(out, Block(4, 0x5A));
  // Nothing to compute: the identity gives no parity blocks.
  EXPECT_EQ(CRsFec::Encode(model.get(), bp.data(), 4, nullptr), 0);
}

TEST_P(RsCodecTest, NullArgumentsAreRefused) {
  ModelPtr model(CRsFec::CreateRsModel(2, 3));
  Block s(4, 1), p(4, 0);
  unsigned char* src[] = {s.data(), s.data()};
  unsigned char* fec[] = {p.data()};
  int index[] = {0, 2};
  int which[] = {1};
  EXPECT_EQ(CRsFec::Encode(nullptr, src, 4, fec), 1);
  EXPECT_EQ(CRsFec::Encode(model.get(), src, -4, fec), 1);
  // The typed null makes it plain that the overload with one size per block is meant.
  EXPECT_EQ(CRsFec::Encode(model.get(), src, static_cast<int*>(nullptr), fec), 1);
  EXPECT_EQ(CRsFec::Decode(nullptr, src, 4, index, fec, which, 1), 1);
  EXPECT_EQ(CRsFec::Decode(model.get(), src, 4, nullptr, fec, which, 1), 1);
  EXPECT_EQ(CRsFec::Decode(model.get(), src, 4, index, fec, which, -1), 1);
  EXPECT_EQ(CRsFec::Decode(model.get(), src, static_cast<int*>(nullptr), index, fec, which, 1), 1);
  // p is the parity target of the Encode calls and the output of the Decode calls, so this one
  // check covers both.
  EXPECT_EQ(p, Block(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Kernels, RsCodecTest, tevrtp_test::AllGfKernels(),
                         tevrtp_test::GfKernelName);

}  // namespace
