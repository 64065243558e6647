// The reading side of the capturing trace library, resolved by name from
// the module already loaded in the process (the one tevrtp.dll loaded).
#ifndef TEVRTP_TESTS_WINDOWS_CAPTURE_READER_H
#define TEVRTP_TESTS_WINDOWS_CAPTURE_READER_H

#include <windows.h>

#include <string>

namespace tevrtp_windows_test {

inline std::string DirectoryOf(HMODULE module) {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.rfind('\\'));
}

struct CaptureReader {
  HMODULE module = nullptr;
  int (*count)() = nullptr;
  int (*level)(int) = nullptr;
  const char* (*text)(int) = nullptr;
  void (*clear)() = nullptr;

  bool ok() const { return module && count && level && text && clear; }
};

template <class F>
F EntryOf(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Empty (ok() false) when no module named dozevuvi.dll is loaded.
inline CaptureReader FindCaptureReader() {
  CaptureReader c;
  c.module = GetModuleHandleA("dozevuvi.dll");
  if (c.module == nullptr) return c;
  c.count = EntryOf<int (*)()>(c.module, "TevCaptureCount");
  c.level = EntryOf<int (*)(int)>(c.module, "TevCaptureLevel");
  c.text = EntryOf<const char* (*)(int)>(c.module, "TevCaptureText");
  c.clear = EntryOf<void (*)()>(c.module, "TevCaptureClear");
  return c;
}

}  // namespace tevrtp_windows_test

#endif  // TEVRTP_TESTS_WINDOWS_CAPTURE_READER_H
