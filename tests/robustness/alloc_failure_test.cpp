// Every allocation of a receive path, failed one at a time: no exception
// may reach the host, the failing call reports -1, and the session serves
// the stream that follows as if nothing had happened. The leak check of the
// sanitizer builds sees whatever a failure would leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "flood_datagrams.h"
#include "stream_harness.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
long g_allocations_before_failure = -1;
bool g_failed = false;

void* Allocate(std::size_t size) {
  if (g_allocations_before_failure == 0) {
    g_allocations_before_failure = -1;
    g_failed = true;
    throw std::bad_alloc();
  }
  if (g_allocations_before_failure > 0) --g_allocations_before_failure;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tevrtp_robust {
namespace {

// Counts what reaches it without allocating.
class CountingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override {
    ++deliveries;
    if (packet->get_packet_type() == packet_type_complete) ++complete;
    return 0;
  }
  int deliveries = 0;
  int complete = 0;
};

// RFC 2733 XOR parity over whole datagrams: FEC header, then the XOR of
// the packets behind their 12-byte headers.
Bytes XorOver(uint16_t fecSeq, uint32_t ts, uint16_t base, const std::vector<Bytes>& media) {
  size_t longest = 0;
  for (const Bytes& m : media) longest = std::max(longest, m.size() - 12);
  Bytes fec = {static_cast<uint8_t>(base >> 8), static_cast<uint8_t>(base), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes parity(longest, 0);
  uint16_t length = 0;
  for (size_t i = 0; i < media.size(); ++i) {
    const Bytes& m = media[i];
    length = static_cast<uint16_t>(length ^ (m.size() - 12));
    fec[4] = static_cast<uint8_t>(fec[4] ^ (m[1] & 0x7F));
    for (int b = 0; b < 4; ++b) fec[8 + b] = static_cast<uint8_t>(fec[8 + b] ^ m[4 + b]);
    for (size_t j = 12; j < m.size(); ++j) parity[j - 12] = static_cast<uint8_t>(parity[j - 12] ^ m[j]);
    fec[5 + i / 8] = static_cast<uint8_t>(fec[5 + i / 8] | (0x80 >> (i % 8)));
  }
  fec[2] = static_cast<uint8_t>(length >> 8);
  fec[3] = static_cast<uint8_t>(length);
  fec.insert(fec.end(), parity.begin(), parity.end());
  return RtpDatagram(fecSeq, ts, fec, 110);
}

struct Step {
  Bytes datagram;  // empty: a handover of frame 9000
  uint32_t arrival_ms;
};

// One unit of three fragments with its middle lost and rebuilt from XOR
// parity, a single NAL unit, a STAP-A packet, and a handover of a frame
// whose unit lacks its end.
std::vector<Step> Scenario() {
  const Bytes a = RtpDatagram(100, 3000, FuAPayload(true, false, Bytes(40, 1)));
  const Bytes b = RtpDatagram(101, 3000, FuAPayload(false, false, Bytes(30, 2)));
  const Bytes c = RtpDatagram(102, 3000, FuAPayload(false, true, Bytes(20, 3)));
  return {{a, 10},
          {c, 11},
          {XorOver(7, 3000, 100, {a, b, c}), 12},
          {RtpDatagram(103, 6000, {0x41, 1, 2, 3}), 13},
          {RtpDatagram(104, 6000, {0x18, 0, 2, 0x41, 5, 0, 1, 0x42}), 14},
          {RtpDatagram(105, 9000, FuAPayload(true, false, Bytes(10, 4))), 15},
          {{}, 16}};
}

// Nothing here allocates while a failure is armed.
void RunSteps(ITevRTPSession* s, std::vector<Step>& steps, std::vector<int>* results) {
  for (Step& step : steps) {
    results->push_back(step.datagram.empty() ? s->ForceHandoverFrame(9000)
                                             : s->InputReceivedData(step.datagram.data(),
                                                                    static_cast<int>(step.datagram.size()),
                                                                    step.arrival_ms));
  }
}

TEST(AllocationFailureTest, EachFailedAllocationDropsOnlyItsCall) {
  for (long fail_at = 0;; ++fail_at) {
    CountingSink sink;
    SessionHandle session(&sink, 0x1234);
    std::vector<Step> steps = Scenario();
    std::vector<int> results;
    results.reserve(steps.size());
    g_failed = false;
    g_allocations_before_failure = fail_at;
    RunSteps(session.get(), steps, &results);
    g_allocations_before_failure = -1;
    for (int r : results) ASSERT_TRUE(r == 0 || r == 1 || r == -1) << "allocation " << fail_at;
    if (!g_failed) {
      // The run without any failure: the scenario's own results.
      EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
      EXPECT_EQ(sink.complete, 4);
      break;
    }
    // Only the call whose allocation failed may fail (some allocations are
    // made without exceptions and handled where they fail).
    EXPECT_LE(std::count(results.begin(), results.end(), -1), 1) << "allocation " << fail_at;
    const int before = sink.complete;
    for (int i = 0; i < 20; ++i) {
      Bytes d = RtpDatagram(static_cast<uint16_t>(200 + i), 30000 + static_cast<uint32_t>(i), {0x41, 9});
      ASSERT_EQ(session->InputReceivedData(d.data(), static_cast<int>(d.size()), 20000), 0);
    }
    ASSERT_EQ(sink.complete - before, 20) << "allocation " << fail_at;
    DropTraceLines();
  }
}

}  // namespace
}  // namespace tevrtp_robust
