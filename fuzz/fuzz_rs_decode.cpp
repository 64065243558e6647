// Fuzzes CRsFec::Decode within its documented limits (k <= 255, n <= 256).
//
// Two modes:
// - round trip: sources from the input are encoded, k distinct positions
//   chosen by the input are handed to Decode, and every rebuilt source must
//   equal the original padded with zeros to the longest block;
// - arbitrary: blocks, sizes, positions (repeated, negative, n or above) and
//   wanted positions straight from the input; Decode must stay inside the
//   buffers, and a refusal must leave every output untouched.
// Every buffer is its own exactly sized heap block, so AddressSanitizer sees
// any byte read or written past it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "rs_fec.h"
#include "rs_model_cache.h"

namespace {

using tevrtp_fuzz::FuzzInput;
using Block = std::vector<unsigned char>;

constexpr unsigned char kUntouched = 0xA5;

struct Code {
  int k = 1;
  int n = 1;
  rs_param_* model = nullptr;
};

Code ReadCode(FuzzInput& in) {
  static const bool held = [] {
    RsMapRetain();  // keep the models across inputs, as a session would
    return true;
  }();
  (void)held;
  Code c;
  uint8_t shape = in.u8();
  // Mostly small codes, so the engine runs fast; now and then up to the limit.
  c.k = (shape & 0x80) ? 1 + in.u8() % 255 : 1 + shape % 24;
  int max_parity = std::min(256 - c.k, (shape & 0x40) ? 255 : 24);
  c.n = c.k + in.range(0, max_parity);
  c.model = GetRsModel(c.k, c.n);
  return c;
}

std::vector<Block> ReadBlocks(FuzzInput& in, int count, std::vector<int>& sizes) {
  std::vector<Block> blocks(static_cast<size_t>(count));
  sizes.assign(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    sizes[i] = in.range(0, 80);
    blocks[i] = in.bytes(static_cast<size_t>(sizes[i]));
    blocks[i].resize(static_cast<size_t>(sizes[i]));
  }
  return blocks;
}

std::vector<unsigned char*> Pointers(std::vector<Block>& blocks) {
  std::vector<unsigned char*> p;
  for (Block& b : blocks) p.push_back(b.data());
  p.push_back(nullptr);  // keeps data() non-null for an empty list
  return p;
}

int LargestOf(const std::vector<int>& sizes) {
  int largest = 0;
  for (int s : sizes) largest = std::max(largest, s);
  return largest;
}

// k distinct positions out of n, in an order the input chooses.
std::vector<int> ChoosePositions(FuzzInput& in, const Code& c) {
  std::vector<int> all(static_cast<size_t>(c.n));
  for (int i = 0; i < c.n; ++i) all[i] = i;
  for (int i = 0; i < c.k; ++i) std::swap(all[i], all[i + in.range(0, c.n - 1 - i)]);
  all.resize(static_cast<size_t>(c.k));
  return all;
}

void RoundTrip(FuzzInput& in, const Code& c) {
  std::vector<int> sizes;
  std::vector<Block> sources = ReadBlocks(in, c.k, sizes);
  int largest = LargestOf(sizes);
  std::vector<Block> parity(static_cast<size_t>(c.n - c.k), Block(static_cast<size_t>(largest)));
  std::vector<unsigned char*> src = Pointers(sources);
  std::vector<unsigned char*> fec = Pointers(parity);
  FUZZ_REQUIRE(CRsFec::Encode(c.model, src.data(), sizes.data(), fec.data()) == 0);

  std::vector<int> index = ChoosePositions(in, c);
  std::vector<unsigned char*> received;
  std::vector<int> received_sizes;
  for (int pos : index) {
    bool source = pos < c.k;
    received.push_back(source ? sources[pos].data() : parity[pos - c.k].data());
    received_sizes.push_back(source ? sizes[pos] : largest);
  }
  int count = in.range(0, c.k);
  std::vector<int> which(static_cast<size_t>(count) + 1);
  for (int t = 0; t < count; ++t) which[t] = in.range(0, c.k - 1);
  std::vector<Block> out(static_cast<size_t>(count), Block(static_cast<size_t>(largest)));
  std::vector<unsigned char*> outp = Pointers(out);
  FUZZ_REQUIRE(CRsFec::Decode(c.model, received.data(), received_sizes.data(), index.data(),
                         outp.data(), which.data(), count) == 0);
  for (int t = 0; t < count; ++t) {
    Block expected = sources[which[t]];
    expected.resize(static_cast<size_t>(largest), 0);
    FUZZ_REQUIRE(out[t] == expected);
  }
}

void Arbitrary(FuzzInput& in, const Code& c, bool common_size) {
  std::vector<int> sizes;
  std::vector<Block> blocks = ReadBlocks(in, c.k, sizes);
  int common = in.range(0, 80);
  if (common_size) {
    for (Block& b : blocks) b.resize(static_cast<size_t>(common));
  }
  std::vector<int> index(static_cast<size_t>(c.k));
  for (int& pos : index) pos = in.range(-1, c.n);
  int count = in.range(0, c.k);
  std::vector<int> which(static_cast<size_t>(count) + 1);
  for (int t = 0; t < count; ++t) which[t] = in.range(0, c.k - 1);
  int largest = common_size ? common : LargestOf(sizes);
  std::vector<Block> out(static_cast<size_t>(count), Block(static_cast<size_t>(largest), kUntouched));
  std::vector<unsigned char*> blockp = Pointers(blocks);
  std::vector<unsigned char*> outp = Pointers(out);
  long r = common_size
               ? CRsFec::Decode(c.model, blockp.data(), common, index.data(), outp.data(),
                                which.data(), count)
               : CRsFec::Decode(c.model, blockp.data(), sizes.data(), index.data(), outp.data(),
                                which.data(), count);
  FUZZ_REQUIRE(r == 0 || r == 1);
  bool out_of_range = std::any_of(index.begin(), index.end(),
                                  [&](int pos) { return pos < 0 || pos >= c.n; });
  if (out_of_range) FUZZ_REQUIRE(r == 1);
  if (r == 1) {
    for (const Block& b : out) {
      FUZZ_REQUIRE(std::all_of(b.begin(), b.end(), [](unsigned char v) { return v == kUntouched; }));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  uint8_t mode = in.u8() % 3;
  Code c = ReadCode(in);
  FUZZ_REQUIRE(c.model != nullptr);
  if (mode == 0) {
    RoundTrip(in, c);
  } else {
    Arbitrary(in, c, mode == 2);
  }
  return 0;
}
