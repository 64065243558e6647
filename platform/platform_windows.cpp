/*
 * Wraps the Win32 calls for locking, finding and loading libraries, and reading the time. Each
 * mutex keeps its critical section inside its own raw storage. Both clock readers first consult
 * one shared atomic pointer, and each tests its own function pointer, so a test source may replace
 * one reading and leave the other to the system.
 */
#include "platform.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstring>

#include "windows_path.h"

namespace tevrtp {
namespace platform {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "Mutex storage too small");
static_assert(alignof(CRITICAL_SECTION) <= 8, "Mutex storage misaligned");

namespace {
CRITICAL_SECTION* Native(unsigned char* storage) {
  return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

std::atomic<const ClockSource*> g_clock{nullptr};
}  // namespace

Mutex::Mutex() { InitializeCriticalSection(Native(storage_)); }
Mutex::~Mutex() { DeleteCriticalSection(Native(storage_)); }
void Mutex::Lock() { EnterCriticalSection(Native(storage_)); }
void Mutex::Unlock() { LeaveCriticalSection(Native(storage_)); }
// Zero means the lock was taken, the reverse of the Win32 result. The owning thread succeeds too,
// since critical sections are recursive.
int Mutex::TryLock() {
  return TryEnterCriticalSection(Native(storage_)) ? 0 : kTryLockBusy;
}

const char* TraceLibrarySuffix() { return "\\dozevuvi.dll"; }

bool ExecutableDirectory(char* out, std::size_t cap) {
  if (out == nullptr || cap == 0) return false;
  out[0] = '\0';
  char path[kMaxPath];
  DWORD n = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(sizeof(path)));
  // A result that fills the whole buffer was cut short (and, on older
  // systems, is not even terminated).
  if (n == 0 || n >= sizeof(path)) return false;
  path[n] = '\0';
  // The ANSI file functions speak the ANSI code page, so the search does too.
  std::size_t dir_len = LastSeparatorOffset(path, CP_ACP);
  // For C:\a\b.exe the offset is 4, so cap must be at least 5 to hold the terminator; otherwise
  // out stays empty.
  if (dir_len == kNoSeparator || dir_len >= cap) return false;
  std::memcpy(out, path, dir_len);
  out[dir_len] = '\0';
  return true;
}

void* LoadLibraryByPath(const char* path) {
  if (path == nullptr) return nullptr;
  return reinterpret_cast<void*>(LoadLibraryA(path));
}

void* FindEntryPoint(void* lib, const char* name) {
  if (lib == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void FreeLibraryHandle(void* lib) {
  if (lib != nullptr) FreeLibrary(static_cast<HMODULE>(lib));
}

std::uint64_t SystemTimeAsFileTime() {
  const ClockSource* c = g_clock.load();
  if (c != nullptr && c->file_time != nullptr) return c->file_time();
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::uint32_t TickCountMs() {
  const ClockSource* c = g_clock.load();
  if (c != nullptr && c->tick_ms != nullptr) return c->tick_ms();
  // Wraps to zero after about 49.7 days, so measure intervals by unsigned subtraction.
  return timeGetTime();
}

// Stores the pointer, not a copy: the source must outlive its readers. Null restores the system
// clocks.
void SetClockSourceForTesting(const ClockSource* source) { g_clock.store(source); }

}  // namespace platform
}  // namespace tevrtp
