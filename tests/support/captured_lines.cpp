#include "captured_lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform.h"

namespace tevrtp_test {
namespace {

struct CaptureApi {
  int (*count)() = nullptr;
  int (*level)(int) = nullptr;
  const char* (*text)(int) = nullptr;
  void (*clear)() = nullptr;
  bool ok = false;
};

const CaptureApi& Api() {
  static const CaptureApi api = [] {
    using namespace tevrtp::platform;
    CaptureApi a;
    char path[kMaxPath];
    if (!ExecutableDirectory(path, sizeof(path))) return a;
    std::strncat(path, TraceLibrarySuffix(), sizeof(path) - std::strlen(path) - 1);
    void* lib = LoadLibraryByPath(path);
    a.count = reinterpret_cast<int (*)()>(FindEntryPoint(lib, "TevCaptureCount"));
    a.level = reinterpret_cast<int (*)(int)>(FindEntryPoint(lib, "TevCaptureLevel"));
    a.text = reinterpret_cast<const char* (*)(int)>(FindEntryPoint(lib, "TevCaptureText"));
    a.clear = reinterpret_cast<void (*)()>(FindEntryPoint(lib, "TevCaptureClear"));
    a.ok = a.count && a.level && a.text && a.clear;
    return a;
  }();
  return api;
}

}  // namespace

bool TraceCaptureAvailable() { return Api().ok; }

std::vector<CapturedLine> TakeTraceLines() {
  std::vector<CapturedLine> lines;
  const CaptureApi& api = Api();
  if (!api.ok) {
    ADD_FAILURE() << "capturing trace library not found beside the test executable";
    return lines;
  }
  int n = api.count();
  for (int i = 0; i < n; ++i) lines.push_back({api.level(i), api.text(i)});
  api.clear();
  return lines;
}

std::vector<std::string> TakeTraceTexts() {
  std::vector<std::string> texts;
  for (auto& line : TakeTraceLines()) texts.push_back(line.text);
  return texts;
}

void ClearTraceLines() {
  if (Api().ok) Api().clear();
}

}  // namespace tevrtp_test
