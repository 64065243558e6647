/*
 * Creates the trace object, finds the trace library through the executable's directory and passes
 * each line on by level. The constructor resolves the entry points before Instance publishes the
 * object, and Output only reads them. If loading stops early they stay null and lines are dropped.
 */
#include "tev_trace.h"

#include <atomic>
#include <cstring>

#include "platform.h"
#include "tev_mutex.h"

CTevMutex g_TraceMutex;

namespace {
std::atomic<CTevTrace*> g_trace{nullptr};
}  // namespace

CTevTrace* CTevTrace::Instance() {
  CTevTrace* trace = g_trace.load(std::memory_order_acquire);
  if (trace != nullptr) return trace;
  CTevMutexGuardT<CTevMutex> guard(&g_TraceMutex);
  // Another thread may have created the object while this one waited for the mutex, which also
  // makes a relaxed load sufficient.
  trace = g_trace.load(std::memory_order_relaxed);
  if (trace == nullptr) {
    // Deliberately leaked: lines may be traced until the process ends.
    trace = new CTevTrace();
    // Pairs with the acquire load above: a thread that sees the pointer also sees the resolved
    // entry points.
    g_trace.store(trace, std::memory_order_release);
  }
  return trace;
}

CTevTrace::CTevTrace() { LoadTraceLibrary(); }

CTevTrace::~CTevTrace() {
  tevrtp::platform::FreeLibraryHandle(handle_);
  handle_ = nullptr;
  debug_ = info_ = warning_ = error_ = nullptr;
}

void CTevTrace::LoadTraceLibrary() {
  using namespace tevrtp::platform;
  char path[kMaxPath];
  if (!ExecutableDirectory(path, sizeof(path))) return;
  const char* suffix = TraceLibrarySuffix();
  std::size_t dir_len = std::strlen(path);
  std::size_t suffix_len = std::strlen(suffix);
  // A path that does not fit could not be loaded by name anyway: no tracing.
  if (suffix_len >= sizeof(path) - dir_len) return;
  std::memcpy(path + dir_len, suffix, suffix_len + 1);

  handle_ = LoadLibraryByPath(path);
  if (handle_ == nullptr) return;
  debug_ = reinterpret_cast<Entry>(FindEntryPoint(handle_, "OVTDEBUGA"));
  info_ = reinterpret_cast<Entry>(FindEntryPoint(handle_, "OVTINFOA"));
  warning_ = reinterpret_cast<Entry>(FindEntryPoint(handle_, "OVTWARNA"));
  error_ = reinterpret_cast<Entry>(FindEntryPoint(handle_, "OVTERRORA"));
}

void CTevTrace::Output(int level, const char* line) {
  Entry entry = nullptr;
  switch (level) {
    case TRACE_LEVEL_ERROR: entry = error_; break;
    case TRACE_LEVEL_WARNING: entry = warning_; break;
    case TRACE_LEVEL_INFO: entry = info_; break;
    default: return;
  }
  // The line is passed as an argument, so a % inside it is not read as a conversion.
  if (entry != nullptr) entry("%s", line);
}
