// Stand-in for the maker's trace library: the four printf-style entry
// points, each writing one line to standard error. TEVRTP_TRACE picks the
// lines, read once at the first call: "error", "warning" (the default, so
// that a run shows what went wrong and not the routine info lines), "info"
// or "off".
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#  define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum Level { kOff = -1, kError = 0, kWarning = 1, kInfo = 2 };

int LevelFromEnvironment() {
  const char* v = std::getenv("TEVRTP_TRACE");
  if (v == nullptr || *v == '\0') return kWarning;
  if (std::strcmp(v, "off") == 0) return kOff;
  if (std::strcmp(v, "error") == 0) return kError;
  if (std::strcmp(v, "info") == 0) return kInfo;
  return kWarning;  // "warning", and any word this library does not know
}

int Threshold() {
  static const int level = LevelFromEnvironment();
  return level;
}

int WriteLine(const char* format, va_list args) {
  int n = std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  return n;
}

}  // namespace

#define STANDIN_ENTRY(name, level)                      \
  STANDIN_EXPORT int name(const char* format, ...) {    \
    if (Threshold() < (level)) return 0;                \
    va_list args;                                       \
    va_start(args, format);                             \
    int n = WriteLine(format, args);                    \
    va_end(args);                                       \
    return n;                                           \
  }

STANDIN_ENTRY(OVTDEBUGA, kInfo)
STANDIN_ENTRY(OVTINFOA, kInfo)
STANDIN_ENTRY(OVTWARNA, kWarning)
STANDIN_ENTRY(OVTERRORA, kError)
