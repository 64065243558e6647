#include "log_route.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "tev_log.h"
#include "tev_trace.h"

namespace {

struct LogRoute {
  TevRTPLogFunction function = nullptr;
  void* context = nullptr;
};

// Lines are written under the shared side, so many threads write at once;
// setting a function takes the exclusive side, so it waits for the lines on
// their way to the old function and none reaches it afterwards.
std::shared_mutex& RouteLock() {
  static std::shared_mutex lock;
  return lock;
}

// A reader-preferring lock would let writers of lines on busy threads keep
// a swap waiting without end (minutes with eight writers on two cores): a
// swap in progress holds this mutex and raises the count, and lines that
// find it raised wait on the mutex before taking the shared side, so the
// lines already on their way finish and the swap goes through.
std::mutex& SwapLock() {
  static std::mutex lock;
  return lock;
}
std::atomic<int> g_swapping{0};

// Whether a function is set: lines for the trace library, the usual case,
// pass without touching the lock, which sessions on many threads writing
// lines at once would otherwise contend for.
std::atomic<bool> g_routed{false};

LogRoute& Route() {
  static LogRoute route;
  return route;
}

}  // namespace

namespace tevrtp {

void RouteTraceLine(int level, const char* line) {
  if (g_routed.load(std::memory_order_acquire)) {
    if (g_swapping.load(std::memory_order_acquire) != 0) std::lock_guard<std::mutex> wait(SwapLock());
    std::shared_lock<std::shared_mutex> guard(RouteLock());
    const LogRoute& route = Route();
    if (route.function != nullptr) {
      route.function(route.context, level, line);
      return;
    }
  }
  CTevTrace::Instance()->Output(level, line);
}

}  // namespace tevrtp

void SetTevRTPLogFunction(TevRTPLogFunction function, void* context) {
  std::lock_guard<std::mutex> one(SwapLock());
  g_swapping.fetch_add(1, std::memory_order_acq_rel);
  {
    std::unique_lock<std::shared_mutex> guard(RouteLock());
    Route().function = function;
    Route().context = context;
    g_routed.store(function != nullptr, std::memory_order_release);
  }
  g_swapping.fetch_sub(1, std::memory_order_acq_rel);
}
