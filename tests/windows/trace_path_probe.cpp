// Child program of the trace path tests: traces one line, then tells by its
// exit status whether the trace library beside it received it.
//   0: loaded and the line arrived; 1: not loaded; 2: loaded, line missing.
#include <windows.h>

#include "trace_line.h"

int main() {
  TEV_WARNING << "trace path probe";
  HMODULE capture = GetModuleHandleA("dozevuvi.dll");
  if (capture == nullptr) return 1;
  auto count = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(capture, "TevCaptureCount")));
  return count != nullptr && count() == 1 ? 0 : 2;
}
