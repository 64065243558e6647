// Where the trace library is looked for when the executable sits deep in
// the file system: its directory plus "\dozevuvi.dll" must fit the 260-byte
// path buffer, terminator included; a path that does not fit gives up
// tracing and the program goes on. The probe program is copied with the
// capturing trace library into directories of chosen lengths and run there.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSuffixLength = 13;  // "\dozevuvi.dll"

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
// Long paths through the wide functions with the "\\?\" prefix.
std::wstring Long(const std::string& path) { return L"\\\\?\\" + Widen(path); }

std::string ProgramDirectory() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.rfind('\\'));
}

// A directory tree made for one test and removed with everything in it.
class DeepDirectory {
 public:
  // A directory whose full path is exactly length characters long.
  explicit DeepDirectory(std::size_t length) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "tevrtp-path-" + std::to_string(GetCurrentProcessId());
    Make(path_);
    while (path_.size() + 1 < length) {
      std::size_t part = std::min<std::size_t>(100, length - path_.size() - 1);
      path_ += "\\" + std::string(part, 'd');
      Make(path_);
    }
  }
  ~DeepDirectory() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) DeleteFileW(Long(*it).c_str());
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) RemoveDirectoryW(Long(*it).c_str());
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  const std::string& path() const { return path_; }
  bool ok() const { return ok_; }

  bool CopyIn(const std::string& from, const std::string& name) {
    std::string to = path_ + "\\" + name;
    if (!CopyFileW(Long(from).c_str(), Long(to).c_str(), FALSE)) return false;
    files_.push_back(to);
    return true;
  }

 private:
  void Make(const std::string& dir) {
    if (CreateDirectoryW(Long(dir).c_str(), nullptr)) dirs_.push_back(dir);
    else ok_ = false;
  }

  std::string path_;
  std::vector<std::string> dirs_;
  std::vector<std::string> files_;
  bool ok_ = true;
};

// Runs the probe copied into dir; its exit status, or -1 when it did not run.
int RunProbeIn(DeepDirectory& dir) {
  const std::string bin = ProgramDirectory();
  if (!dir.CopyIn(bin + "\\tevrtp_trace_path_probe.exe", "probe.exe") ||
      !dir.CopyIn(bin + "\\dozevuvi.dll", "dozevuvi.dll")) {
    ADD_FAILURE() << "copy into " << dir.path() << " failed, error " << GetLastError();
    return -1;
  }
  std::wstring program = Widen(dir.path() + "\\probe.exe");
  std::wstring command = L"probe.exe";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "probe did not start in " << dir.path() << ", error " << GetLastError();
    return -1;
  }
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD status = static_cast<DWORD>(-1);
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}

TEST(TracePath, LibraryPathOfExactly259CharactersIsLoaded) {
  DeepDirectory dir(MAX_PATH - 1 - kSuffixLength);
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(dir.path().size() + kSuffixLength, 259u);
  EXPECT_EQ(RunProbeIn(dir), 0);
}

TEST(TracePath, LibraryPathOneCharacterTooLongGivesUpTracing) {
  DeepDirectory dir(MAX_PATH - kSuffixLength);
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(dir.path().size() + kSuffixLength, 260u);
  EXPECT_EQ(RunProbeIn(dir), 1);
}

}  // namespace
