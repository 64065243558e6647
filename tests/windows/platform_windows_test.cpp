// The Windows platform layer against the real system calls: the executable's
// directory, loading the trace library by path, the clocks.
#include "platform.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace tevrtp::platform;

// The directory as Windows reports it; test paths are plain ASCII.
std::string DirectoryFromWindows() {
  // One byte more than the path limit and zeroed, so the text stays terminated even when the path
  // fills it.
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string s(path, n);
  return s.substr(0, s.rfind('\\'));
}

// Gives an empty string when the directory cannot be had, which callers must check before loading.
// The suffix brings its own backslash, so the two parts are simply joined.
std::string TraceLibraryPath() {
  char dir[kMaxPath];
  if (!ExecutableDirectory(dir, sizeof(dir))) return {};
  return std::string(dir) + TraceLibrarySuffix();
}

TEST(WindowsPlatform, TraceLibraryIsADllJoinedWithABackslashInAMaxPathBuffer) {
  EXPECT_STREQ(TraceLibrarySuffix(), "\\dozevuvi.dll");
  EXPECT_EQ(kMaxPath, static_cast<std::size_t>(MAX_PATH));
}

TEST(WindowsPlatform, ExecutableDirectoryIsTheModulePathCutAtItsLastBackslash) {
  char dir[kMaxPath];
  ASSERT_TRUE(ExecutableDirectory(dir, sizeof(dir)));
  const std::string expected = DirectoryFromWindows();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(dir, expected);
  // A trailing backslash here would be doubled once the suffix is appended.
  EXPECT_NE(dir[std::strlen(dir) - 1], '\\');
}

TEST(WindowsPlatform, ExecutableDirectoryWritesNothingPastItsCapacity) {
  const std::string expected = DirectoryFromWindows();
  // Room for the directory and its terminator, then 16 marker bytes that reveal any write past the
  // stated capacity.
  std::vector<char> buf(expected.size() + 1 + 16, '#');

  // The exact fit: a directory of 20 characters needs a capacity of 21.
  ASSERT_TRUE(ExecutableDirectory(buf.data(), expected.size() + 1));
  EXPECT_EQ(std::string(buf.data()), expected);
  for (std::size_t i = expected.size() + 1; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << i;

  std::fill(buf.begin(), buf.end(), '#');
  // One byte less leaves no room for the terminator. The call must fail and leave an empty string,
  // touching only the first byte, not a truncated path.
  EXPECT_FALSE(ExecutableDirectory(buf.data(), expected.size()));
  EXPECT_EQ(buf[0], '\0');
  for (std::size_t i = 1; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << i;

  EXPECT_FALSE(ExecutableDirectory(nullptr, 16));
  buf[0] = '#';
  // With a capacity of 0 not even the terminator may be written, so the marker stays.
  EXPECT_FALSE(ExecutableDirectory(buf.data(), 0));
  EXPECT_EQ(buf[0], '#');
}

TEST(WindowsPlatform, TraceLibraryLoadsByPathAndItsEntryPointsResolve) {
  const std::string path = TraceLibraryPath();
  ASSERT_FALSE(path.empty());
  void* lib = LoadLibraryByPath(path.c_str());
  ASSERT_NE(lib, nullptr);
  // The handle is the module handle itself. GetModuleHandleA adds no reference, so the one free at
  // the end balances the one load.
  EXPECT_EQ(lib, reinterpret_cast<void*>(GetModuleHandleA(path.c_str())));
  for (const char* name : {"OVTDEBUGA", "OVTINFOA", "OVTWARNA", "OVTERRORA"}) {
    void* entry = FindEntryPoint(lib, name);
    EXPECT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry, reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name)));
  }
  // An unknown name, a null name and a null library all give null, so a caller needs only one
  // check.
  EXPECT_EQ(FindEntryPoint(lib, "OVTNOSUCHA"), nullptr);
  EXPECT_EQ(FindEntryPoint(lib, nullptr), nullptr);
  EXPECT_EQ(FindEntryPoint(nullptr, "OVTINFOA"), nullptr);
  FreeLibraryHandle(lib);
}

TEST(WindowsPlatform, AbsentLibraryGivesNull) {
  char dir[kMaxPath];
  ASSERT_TRUE(ExecutableDirectory(dir, sizeof(dir)));
  const std::string absent = std::string(dir) + "\\no_such_library_here.dll";
  EXPECT_EQ(LoadLibraryByPath(absent.c_str()), nullptr);
  EXPECT_EQ(LoadLibraryByPath(nullptr), nullptr);
  // Freeing null must do nothing, so a failed load needs no special case.
  FreeLibraryHandle(nullptr);
}

TEST(WindowsClock, FileTimeCountsFrom1601InHundredNanoseconds) {
  // Two readings of the C clock bracket the file time, so the test holds even if a second passes
  // between the calls.
  const std::time_t before = std::time(nullptr);
  const std::uint64_t file_time = SystemTimeAsFileTime();
  const std::time_t after = std::time(nullptr);
  const std::uint64_t unix_epoch = 116444736000000000ull;
  ASSERT_GT(file_time, unix_epoch);
  // 10000000 units of 100 ns make one second. The division drops the fraction, as time() does.
  const std::uint64_t seconds = (file_time - unix_epoch) / 10000000u;
  EXPECT_GE(seconds, static_cast<std::uint64_t>(before));
  EXPECT_LE(seconds, static_cast<std::uint64_t>(after));
}

TEST(WindowsClock, TickCounterReadsTheMultimediaTimer) {
  // For example, with first 0xFFFFFFFE, tick 1 and last 2 the differences are 3 and 4, although
  // tick is smaller than first.
  const DWORD first = timeGetTime();
  const std::uint32_t tick = TickCountMs();
  const DWORD last = timeGetTime();
  // Within [first, last] modulo 2^32, so a wrap in between is no failure.
  EXPECT_LE(static_cast<std::uint32_t>(tick - first), static_cast<std::uint32_t>(last - first));
}

}  // namespace
