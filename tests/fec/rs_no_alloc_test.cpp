// Encode and Decode must not touch the heap: sessions call them per packet
// group on the media path. This program replaces the global allocation
// functions to count what happens while a call runs.
#include "rs_fec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "kernel_params.h"

namespace {
// Counts heap requests made by the current thread while a flag is up. The replaced operators serve
// the whole program and pass requests on to malloc and free, so ordinary code runs as before. The
// test prepares its buffers first, raises the flag around the codec calls and lowers it before
// checking. Flag and counter are thread-local, so other threads cannot disturb the count.
thread_local bool g_counting = false;
thread_local int g_allocations = 0;

void* Allocate(std::size_t size) {
  if (g_counting) ++g_allocations;
  // malloc(0) may return null, which operator new must not do, so an empty request asks for one
  // byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// This form reports failure by returning null. It cannot share Allocate, whose exception would end
// the program on leaving a noexcept function.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  // Forwarding keeps the count at one per request.
  return operator new(size, tag);
}
// Memory comes from malloc here, so the delete operators must be replaced along with new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class RsNoAllocTest : public tevrtp_test::ForcedGfKernelTest {};

TEST_P(RsNoAllocTest, EncodeAndDecodeAllocateNothing) {
  for (auto [k, n] : {std::pair{10, 14}, {48, 64}, {200, 256}}) {
    const int m = n - k;
    rs_param_* model = CRsFec::CreateRsModel(k, n);
    ASSERT_NE(model, nullptr);
    constexpr int kSize = 300;
    // Sources, parities and outputs lie one after another: for (10, 14) they are blocks 0 to 9, 10
    // to 13 and 14 to 17.
    std::vector<std::vector<unsigned char>> store(static_cast<std::size_t>(k + 2 * m),
                                                  std::vector<unsigned char>(kSize));
    for (std::size_t i = 0; i < store.size(); ++i)
      for (int b = 0; b < kSize; ++b) store[i][b] = static_cast<unsigned char>(i * 31 + b);
    std::vector<unsigned char*> src, fec, out;
    for (int i = 0; i < k; ++i) src.push_back(store[i].data());
    for (int j = 0; j < m; ++j) fec.push_back(store[k + j].data());
    for (int j = 0; j < m; ++j) out.push_back(store[k + m + j].data());
    std::vector<int> sizes(static_cast<std::size_t>(k), kSize);
    // One block of 100 bytes among blocks of 300 exercises the handling of unequal sizes.
    sizes[1] = kSize / 3;
    std::vector<int> index(static_cast<std::size_t>(k));
    // For (10, 14) the positions are 4 to 13, so sources 0 to 3 are rebuilt with the help of the
    // four parities.
    std::iota(index.begin(), index.end(), m);  // the first m sources lost
    std::vector<unsigned char*> received;
    for (int p : index) received.push_back(p < k ? src[p] : fec[p - k]);
    std::vector<int> which(static_cast<std::size_t>(m));
    std::iota(which.begin(), which.end(), 0);

    g_allocations = 0;
    g_counting = true;
    const long e2 = CRsFec::Encode(model, src.data(), sizes.data(), fec.data());
    // sizes[1] meant source 1 while encoding but means received block 1, at position m + 1, here.
    // This call therefore serves the allocation count, not the comparison of contents.
    const long d2 = CRsFec::Decode(model, received.data(), sizes.data(), index.data(), out.data(),
                                   which.data(), m);
    // Common sizes last, so that the outputs can be checked.
    const long e1 = CRsFec::Encode(model, src.data(), kSize, fec.data());
    const long d1 = CRsFec::Decode(model, received.data(), kSize, index.data(), out.data(),
                                   which.data(), m);
    // The flag goes down before the checks, since the test framework may allocate itself.
    g_counting = false;
    EXPECT_EQ(g_allocations, 0) << "k=" << k << " n=" << n;
    EXPECT_EQ(e1 + d1 + e2 + d2, 0);
    EXPECT_EQ(store[k + m], store[0]) << "decode did not rebuild source 0";
    CRsFec::DeleteRsModel(model);
  }
}

// Without this the test above could pass with a counter that never counts.
TEST(RsNoAllocCounterTest, SeesAnAllocation) {
  g_allocations = 0;
  g_counting = true;
  auto probe = std::make_unique<std::vector<int>>(3);
  g_counting = false;
  // One allocation is for the vector object and one for its three ints.
  EXPECT_EQ(g_allocations, 2);
  EXPECT_EQ(probe->size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Kernels, RsNoAllocTest, tevrtp_test::AllGfKernels(),
                         tevrtp_test::GfKernelName);

}  // namespace
