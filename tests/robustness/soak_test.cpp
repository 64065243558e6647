// Soak: a long simulated stream (720p at 30 frames per second, 5% loss, XOR
// and RS parity, forced handovers of late frames, sequence numbers, RTP
// timestamps and the host's clock all wrapping) into one receiver. Frames
// expire 5000 ms after they start, so the packets a receiver holds must stay
// within what a 5-second window of the stream can hold, however long it
// runs; and once the sessions are gone the heap must be back where it was.
//
// Length: TEVRTP_SOAK_MINUTES simulated minutes, else the build's default
// (an hour; less under the sanitizers). LeakSanitizer in the AddressSanitizer
// build checks for leaks at exit as well.
#include <gtest/gtest.h>
#include <malloc.h>

// The sanitizers replace the C heap, and glibc's figures with it: their
// allocator tells its own through its public interface.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEVRTP_SOAK_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TEVRTP_SOAK_SANITIZER_HEAP 1
#endif
#endif
#if defined(TEVRTP_SOAK_SANITIZER_HEAP)
#if defined(__has_include) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC links the runtime that defines it but installs no header for it; the
// declaration is the interface's own.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <numeric>

#include "session_base.h"
#include "soak_stream.h"
#include "stream_harness.h"

namespace tevrtp_robust {
namespace {

constexpr int kFramesPerMinute = 30 * 60;
constexpr int kLossPercent = 5;
constexpr uint32_t kFrameAgeMs = 5000;
// The host's millisecond clock passes 2^32 eight minutes into the run, as
// it does every 49.7 days; ages are differences and must not notice.
constexpr uint32_t kFirstArrivalMs = 0u - 8u * 60u * 1000u;

#ifndef TEVRTP_SOAK_DEFAULT_MINUTES
#define TEVRTP_SOAK_DEFAULT_MINUTES 60
#endif

int SoakMinutes() {
  const char* env = std::getenv("TEVRTP_SOAK_MINUTES");
  int minutes = env != nullptr ? std::atoi(env) : 0;
  return minutes > 0 ? minutes : TEVRTP_SOAK_DEFAULT_MINUTES;
}

// Bytes the C heap has handed out and not taken back; 0 where the
// allocator does not tell.
#if defined(TEVRTP_SOAK_SANITIZER_HEAP)
constexpr bool kHeapMeasured = true;
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#elif defined(__GLIBC__)
constexpr bool kHeapMeasured = true;
size_t HeapInUse() { return mallinfo2().uordblks; }
#else
constexpr bool kHeapMeasured = false;  // the Windows C runtime has no such figure
size_t HeapInUse() { return 0; }
#endif

// Counts what reaches the sink without keeping it.
class CountingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override {
    if (packet->get_packet_type() == packet_type_complete) ++complete;
    return 0;
  }
  long complete = 0;
};

size_t LivePackets(const CMMRTPSessionBase& s) {
  const tevrtp::ReceiveStore& store = s.receiveStore();
  return store.MediaCount() + store.FecCount() + store.RecoveredCount();
}

struct SoakFigures {
  long frames = 0;
  long datagrams = 0;
  long units = 0;
  long complete = 0;
  size_t peak_live_packets = 0;
  size_t peak_frames = 0;
  size_t window_bound = 0;  // most datagrams any expiry window of the stream held
  size_t heap_early = 0;    // heap in use after the first minute
  size_t heap_late = 0;     // and at the end of the run
  size_t peak_heap = 0;
};

// Datagrams of the frames a receiver may still hold: those that started
// within the last 5000 ms, plus the one that is arriving.
class WindowBound {
 public:
  size_t Add(size_t datagrams) {
    window_.push_back(datagrams);
    if (window_.size() > kFrames) window_.pop_front();
    return std::accumulate(window_.begin(), window_.end(), size_t{0});
  }

 private:
  static constexpr size_t kFrames = kFrameAgeMs * 30 / 1000 + 2;
  std::deque<size_t> window_;
};

SoakFigures RunSoak(int minutes) {
  SoakFigures f;
  CountingSink sink;
  SoakStream stream(20260101);
  Rng loss(4242);
  WindowBound window;
  SessionHandle rx(&sink, 0x50A50A50);
  auto* base = dynamic_cast<CMMRTPSessionBase*>(rx.get());
  if (base == nullptr) {
    ADD_FAILURE() << "the factory's session is not a CMMRTPSessionBase";
    return f;
  }
  const long frames = static_cast<long>(minutes) * kFramesPerMinute;
  for (long n = 0; n < frames; ++n) {
    const SoakFrame& frame = stream.Next();
    const uint32_t now = kFirstArrivalMs + static_cast<uint32_t>(n * 1000 / 30);
    for (const Bytes& d : frame.datagrams) {
      if (RandomInt(loss, 0, 99) < kLossPercent) continue;
      Bytes copy(d);
      rx->InputReceivedData(copy.data(), static_cast<int>(copy.size()), now);
      ++f.datagrams;
    }
    // The host gives up on the frame from 100 ms ago.
    if (n >= 3) rx->ForceHandoverFrame(frame.ts - 3 * kFrameStep);
    f.units += frame.units;
    f.window_bound = std::max(f.window_bound, window.Add(frame.datagrams.size()));
    f.peak_live_packets = std::max(f.peak_live_packets, LivePackets(*base));
    f.peak_frames = std::max(f.peak_frames, base->receiveStore().FrameCount());
    // Often enough that the captured trace lines never add up to much.
    if (n % 60 == 59) DropTraceLines();
    if (n % kFramesPerMinute == kFramesPerMinute - 1) {
      size_t heap = HeapInUse();
      f.peak_heap = std::max(f.peak_heap, heap);
      if (f.heap_early == 0) f.heap_early = heap;
      f.heap_late = heap;
    }
  }
  f.frames = frames;
  f.complete = sink.complete;
  return f;
}

TEST(Soak, MemoryStaysBoundedAndIsGivenBack) {
  const int minutes = SoakMinutes();
  // A short run first, so that what the process keeps for good (the trace
  // object, the allocator's own pools) is there before the baseline.
  RunSoak(1);
  DropTraceLines();
  const size_t heap_before = HeapInUse();
  SoakFigures f = RunSoak(minutes);
  DropTraceLines();
  const size_t heap_after = HeapInUse();

  std::printf("soak: %d simulated minutes, %ld frames, %ld datagrams received, %ld units sent, "
              "%ld delivered complete\n",
              minutes, f.frames, f.datagrams, f.units, f.complete);
  std::printf("soak: peak live packets %zu (bound %zu), peak frame records %zu, heap in use "
              "after minute 1 %zu, at the end %zu, peak %zu, after destruction %+ld bytes\n",
              f.peak_live_packets, f.window_bound, f.peak_frames, f.heap_early, f.heap_late,
              f.peak_heap, static_cast<long>(heap_after) - static_cast<long>(heap_before));
  RecordProperty("peak_live_packets", static_cast<int>(f.peak_live_packets));
  RecordProperty("datagrams", static_cast<int>(f.datagrams));

  // Expiry keeps the stores to one window of the stream.
  EXPECT_LE(f.peak_live_packets, f.window_bound);
  EXPECT_LE(f.peak_frames, static_cast<size_t>(kFrameAgeMs * 30 / 1000 + 2));
  // With 5% loss and this much parity nearly every unit comes through whole.
  EXPECT_GE(f.complete, f.units * 9 / 10);
  if (!kHeapMeasured) {
    std::printf("soak: this C runtime tells no heap figure; the leak checks are left out\n");
  } else {
    // Where the heap is measured, a figure of 0 is a measure that broke.
    EXPECT_GT(heap_before, 0u) << "the heap figure reads 0 though the process holds memory";
    EXPECT_GT(f.heap_early, 0u) << "the heap figure reads 0 with the sessions' memory in use";
    // The same window of packets at minute 1 and at the end: a leak of even
    // one small block per frame would show as megabytes.
    EXPECT_LE(f.heap_late, f.heap_early + f.heap_early / 4);
    // The allocator's per-thread caches count as in use and hold up to a few
    // hundred kilobytes; a leak of one small block per frame would be
    // megabytes after an hour.
    EXPECT_LE(heap_after, heap_before + 512 * 1024) << "heap not given back after the sessions";
  }
}

}  // namespace
}  // namespace tevrtp_robust
