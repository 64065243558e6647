// Stand-in for the maker's trace library: the four printf-style entry
// points, each writing one line to standard error.
#include <cstdarg>
#include <cstdio>

#if defined(_WIN32)
#  define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
int WriteLine(const char* format, va_list args) {
  int n = std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  return n;
}
}  // namespace

#define STANDIN_ENTRY(name)                 \
  STANDIN_EXPORT int name(const char* format, ...) { \
    va_list args;                           \
    va_start(args, format);                 \
    int n = WriteLine(format, args);        \
    va_end(args);                           \
    return n;                               \
  }

STANDIN_ENTRY(OVTDEBUGA)
STANDIN_ENTRY(OVTINFOA)
STANDIN_ENTRY(OVTWARNA)
STANDIN_ENTRY(OVTERRORA)
