// The entry point and check counting of the host programs. Wine's
// mainCRTStartup does not run a program's static constructors, so the entry
// point runs the C++ initializers (the .CRT$XCA ... .CRT$XCZ sections)
// first, as the Microsoft runtime's own start-up code does; and atexit,
// which that code also brings along, is msvcrt's _onexit.
#include "host_check.h"

extern "C" {
typedef void(__cdecl* host_initializer)(void);
typedef int(__cdecl* host_exit_function)(void);
host_exit_function __cdecl _onexit(host_exit_function function);
void __cdecl _initterm(host_initializer* first, host_initializer* last);
int __cdecl mainCRTStartup(void);
}

#pragma section(".CRT$XCA", read)
__declspec(allocate(".CRT$XCA")) host_initializer host_initializers_first = nullptr;
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCZ")) host_initializer host_initializers_last = nullptr;

extern "C" int __cdecl atexit(void(__cdecl* function)(void)) {
  return _onexit(reinterpret_cast<host_exit_function>(function)) != nullptr ? 0 : -1;
}

extern "C" int __cdecl host_entry(void) {
  _initterm(&host_initializers_first + 1, &host_initializers_last);
  return mainCRTStartup();
}

namespace host {

int failures = 0;
int checks = 0;

Capture FindCapture() {
  Capture c = {nullptr, nullptr, nullptr};
  void* module = GetModuleHandleA("dozevuvi.dll");
  if (module == nullptr) return c;
  c.count = reinterpret_cast<int(__cdecl*)()>(GetProcAddress(module, "TevCaptureCount"));
  c.text = reinterpret_cast<const char*(__cdecl*)(int)>(GetProcAddress(module, "TevCaptureText"));
  c.clear = reinterpret_cast<void(__cdecl*)()>(GetProcAddress(module, "TevCaptureClear"));
  return c;
}

void Run(const char* name, void (*group)()) {
  const int before = failures;
  group();
  printf("%s %s\n", failures == before ? "[ ok ]" : "[fail]", name);
}

int Finish() {
  printf("%d checks, %d failed\n", checks, failures);
  return failures == 0 && checks > 0 ? 0 : 1;
}

}  // namespace host
