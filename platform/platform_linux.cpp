/*
 * Implements the platform services with POSIX calls. Each mutex lives inside its object's own
 * bytes, and library handles pass straight through to the dynamic loader. Both clock functions
 * first consult one shared atomic pointer, so an injected source takes effect on the next reading.
 */
#include "platform.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace tevrtp {
namespace platform {

static_assert(sizeof(pthread_mutex_t) <= 64, "Mutex storage too small");

namespace {
pthread_mutex_t* Native(unsigned char* storage) {
  return reinterpret_cast<pthread_mutex_t*>(storage);
}

std::atomic<const ClockSource*> g_clock{nullptr};

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
}  // namespace

// Placement new allocates nothing, so the destructor must destroy the mutex explicitly. The
// default type is not recursive: a thread that locks twice blocks itself.
Mutex::Mutex() { new (storage_) pthread_mutex_t(PTHREAD_MUTEX_INITIALIZER); }
Mutex::~Mutex() { pthread_mutex_destroy(Native(storage_)); }
void Mutex::Lock() { pthread_mutex_lock(Native(storage_)); }
void Mutex::Unlock() { pthread_mutex_unlock(Native(storage_)); }
int Mutex::TryLock() {
  return pthread_mutex_trylock(Native(storage_)) == 0 ? 0 : kTryLockBusy;
}

const char* TraceLibrarySuffix() { return "/libdozevuvi.so"; }

bool ExecutableDirectory(char* out, std::size_t cap) {
  if (out == nullptr || cap == 0) return false;
  out[0] = '\0';
  char path[kMaxPath];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path));
  // A result that fills the whole buffer may have been cut short.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(path)) return false;
  // readlink adds no terminator; the check above leaves room for it.
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return false;
  // "/opt/app/host" gives 8, so cap must be at least 9. An executable in the root directory gives
  // 0: an empty string, yet success.
  std::size_t dir_len = static_cast<std::size_t>(slash - path);
  if (dir_len >= cap) return false;
  std::memcpy(out, path, dir_len);
  out[dir_len] = '\0';
  return true;
}

void* LoadLibraryByPath(const char* path) {
  if (path == nullptr) return nullptr;
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* FindEntryPoint(void* lib, const char* name) {
  if (lib == nullptr || name == nullptr) return nullptr;
  return dlsym(lib, name);
}

void FreeLibraryHandle(void* lib) {
  if (lib != nullptr) dlclose(lib);
}

std::uint64_t SystemTimeAsFileTime() {
  const ClockSource* c = g_clock.load();
  if (c != nullptr && c->file_time != nullptr) return c->file_time();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochAsFileTime +
         static_cast<std::uint64_t>(ts.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec) / 100u;
}

std::uint32_t TickCountMs() {
  const ClockSource* c = g_clock.load();
  if (c != nullptr && c->tick_ms != nullptr) return c->tick_ms();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Summed in 64 bits, then truncated: 4294967 s and 296 ms gives 0.
  std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                     static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

// Only the pointer is stored, so the source must outlive its use.
void SetClockSourceForTesting(const ClockSource* source) { g_clock.store(source); }

}  // namespace platform
}  // namespace tevrtp
