// One stack shared by several threads, each with its own buffers: the stack
// keeps no state, so under ThreadSanitizer any member it started to write
// during a call would show as a race, and here as a wrong packet.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "rtcp_stack_fixture.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_test {
namespace {

// Builds and reads back an SR, an SDES and their compound; true when every
// field came back as it went in.
bool RoundTrip(ITevRTCPStack& s, std::uint32_t seed) {
  const rtcp_sender_info_t info = {seed, seed + 1, seed + 2, seed + 3, seed + 4};
  const rtcp_report_block_t block = MakeBlock(seed);
  const rtcp_sdes_chunk_t chunk = MakeChunk(seed, 1, "thread-" + std::to_string(seed));
  Bytes sr(52), sdes(268), compound(52 + 268);
  int srLen = 52, sdesLen = 268;
  if (s.BuildSRPacket(seed, &info, &block, 1, sr.data(), &srLen) != 0) return false;
  if (s.BuildSDESPacket(&chunk, 1, sdes.data(), &sdesLen) != 0) return false;
  const unsigned char* parts[2] = {sr.data(), sdes.data()};
  const int lengths[2] = {srLen, sdesLen};
  int total = static_cast<int>(compound.size());
  if (s.BuildCompoundPacket(parts, lengths, 2, compound.data(), &total) != 0) return false;

  rtcp_sender_info_t infoOut{};
  rtcp_report_block_t blockOut{};
  rtcp_sdes_chunk_t chunkOut{};
  int blocks = 1, chunks = 1;
  const unsigned char* second = compound.data() + srLen;
  return s.GetSenderInfo(compound.data(), total, &infoOut) == 0 && infoOut.octet_count == seed + 4 &&
         s.GetReportBlocks(compound.data(), srLen, &blockOut, &blocks) == 0 && blocks == 1 &&
         blockOut.ssrc == block.ssrc && s.GetSDESChunks(second, sdesLen, &chunkOut, &chunks) == 0 && chunks == 1 &&
         ChunkText(chunkOut) == ChunkText(chunk);
}

class RtcpThreads : public ::testing::TestWithParam<Form> {};

// The form's strategy is shared by every stack of that form and made at
// first use, which may be from several threads at once.
TEST_P(RtcpThreads, OneStackServesManyThreadsAtOnce) {
  StackPtr stack = MakeStack(GetParam());
  ASSERT_NE(stack, nullptr);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint32_t i = 0; i < 500; ++i) {
        if (!RoundTrip(*stack, t * 1000 + i)) ++failures;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(RtcpForms, RtcpThreads, ::testing::Values(Form::kDocumented, Form::kRfc3550),
                         [](const ::testing::TestParamInfo<Form>& i) { return std::string(FormName(i.param)); });

}  // namespace
}  // namespace tevrtp_test
