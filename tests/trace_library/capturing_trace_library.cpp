// Capturing trace library for the tests. It has the file name of the real
// trace library and sits beside the test executables, so the library loads
// it through its ordinary path. Lines are kept in arrival order with their
// level; the tests read and clear them through TevCapture* entry points.
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#if defined(_WIN32)
#  define CAPTURE_EXPORT extern "C" __declspec(dllexport)
#else
#  define CAPTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
struct Line {
  int level;
  std::string text;
};
std::mutex g_lock;
// A deque, so that a text handed out stays where it is while other threads
// add lines. No thread_local here: dynamic TLS in a library loaded with
// dlopen trips LeakSanitizer's thread scan at exit.
std::deque<Line> g_lines;

// A C entry point throws nothing: a line that finds no memory is lost, as
// a real trace library would lose it.
void Capture(int level, const char* format, va_list args) noexcept {
  char buf[4096];
  std::vsnprintf(buf, sizeof(buf), format, args);
  std::lock_guard<std::mutex> lock(g_lock);
  try {
    g_lines.push_back({level, buf});
  } catch (...) {
  }
}
}  // namespace

#define CAPTURE_ENTRY(name, level)                    \
  CAPTURE_EXPORT int name(const char* format, ...) {  \
    va_list args;                                     \
    va_start(args, format);                           \
    Capture(level, format, args);                     \
    va_end(args);                                     \
    return 0;                                         \
  }

CAPTURE_ENTRY(OVTERRORA, 0)
CAPTURE_ENTRY(OVTWARNA, 1)
CAPTURE_ENTRY(OVTINFOA, 2)
CAPTURE_ENTRY(OVTDEBUGA, 3)

CAPTURE_EXPORT int TevCaptureCount() {
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<int>(g_lines.size());
}

// Level of line i, or -1 when i is out of range.
CAPTURE_EXPORT int TevCaptureLevel(int i) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (i < 0 || i >= static_cast<int>(g_lines.size())) return -1;
  return g_lines[static_cast<size_t>(i)].level;
}

// Text of line i (valid until TevCaptureClear), or null.
CAPTURE_EXPORT const char* TevCaptureText(int i) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (i < 0 || i >= static_cast<int>(g_lines.size())) return nullptr;
  return g_lines[static_cast<size_t>(i)].text.c_str();
}

CAPTURE_EXPORT void TevCaptureClear() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_lines.clear();
}
