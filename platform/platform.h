// The few operating-system services the library needs, behind one small
// OS-neutral interface. Each platform provides its own implementation file
// (platform_linux.cpp, platform_windows.cpp); nothing else in the library
// includes an OS header.
#ifndef TEVRTP_PLATFORM_H
#define TEVRTP_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace tevrtp {
namespace platform {

// Result of Mutex::TryLock when another thread holds the lock: an HRESULT
// E_FAIL-style value, the trace mutex's busy result on every platform.
constexpr int kTryLockBusy = static_cast<int>(0x80000008u);

// A non-recursive-use lock with the semantics of a critical section.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();
  // 0 when entered, kTryLockBusy when another thread holds it.
  int TryLock();

 private:
  // Storage large enough for the native lock object of every platform. The
  // alignment is a fixed number: with mingw-w64 for i686, alignof
  // (std::max_align_t) is 8 or 16 depending on which headers came first, and
  // a layout that differs between translation units breaks the lock.
  alignas(8) unsigned char storage_[64];
};

// Name of the trace library file, and the separator that joins it to a
// directory ("/libdozevuvi.so" on Linux, "\dozevuvi.dll" on Windows).
const char* TraceLibrarySuffix();

// Size of the buffer in which the trace library path is built.
constexpr std::size_t kMaxPath =
#if defined(_WIN32)
    260;
#else
    4096;
#endif

// Writes the directory of the running executable (no trailing separator) into
// out, NUL-terminated. Returns false when it cannot be found or does not fit
// in cap bytes; out is then an empty string (when cap > 0).
bool ExecutableDirectory(char* out, std::size_t cap);

// Loads a shared library by path; null when it cannot be loaded.
void* LoadLibraryByPath(const char* path);
// Resolves an entry point by name; null when absent or lib is null.
void* FindEntryPoint(void* lib, const char* name);
void FreeLibraryHandle(void* lib);

// System time as a file time: 100-ns intervals since 1601-01-01 UTC.
std::uint64_t SystemTimeAsFileTime();
// Millisecond tick counter, monotonic, wrapping at 2^32.
std::uint32_t TickCountMs();

// Clock injection for tests. A null function keeps the real clock.
struct ClockSource {
  std::uint64_t (*file_time)();
  std::uint32_t (*tick_ms)();
};
void SetClockSourceForTesting(const ClockSource* source);

}  // namespace platform
}  // namespace tevrtp

#endif  // TEVRTP_PLATFORM_H
