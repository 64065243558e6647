// What the host programs of this directory share. They are built as a
// Windows application built with the Microsoft C++ ABI is (clang for
// i686-pc-windows-msvc or x86_64-pc-windows-msvc, lld-link, the C runtime
// msvcrt.dll), from the installed headers only (#include <tevrtp/...> with
// the include/ directory on the path), against tevrtp.lib; no C++ standard
// library, no exceptions, no RTTI. Some are built a second time with
// another default calling convention and packing (/Gz or /Gv, /Zp1 or
// /Zp2), which the headers must not let reach the library's names or
// layouts. A wrong virtual slot, a missing or wrong decorated name or a
// constructor that does not return its object shows as a failed check or a
// crash.
#ifndef TEVRTP_TESTS_MSVC_HOST_CHECK_H
#define TEVRTP_TESTS_MSVC_HOST_CHECK_H

#include <stdio.h>
#include <string.h>

#include <tevrtp/tev_rtp_session.h>

// The few Win32 functions the hosts need, declared here (wine's windows.h
// does not compile under clang in MSVC mode).
extern "C" {
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
}

namespace host {

extern int failures;
extern int checks;

inline void Check(bool ok, const char* what, const char* file, int line) {
  ++checks;
  if (!ok) {
    ++failures;
    printf("%s:%d: check failed: %s\n", file, line, what);
  }
}

// Lines the capturing trace library beside the program has received.
struct Capture {
  // The capturing library's own convention, whatever the host's default.
  int(__cdecl* count)();
  const char*(__cdecl* text)(int);
  void(__cdecl* clear)();
  bool ok() const { return count && text && clear; }
  // True when some line since the last clear starts with prefix.
  bool Saw(const char* prefix) const {
    for (int i = 0; ok() && i < count(); ++i)
      if (strncmp(text(i), prefix, strlen(prefix)) == 0) return true;
    return false;
  }
};
Capture FindCapture();

// The host's session sink: counts the deliveries and keeps the last one.
// Too large for the stack of a host without stack probes: make it static.
class RecordingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* p) override {
    ++calls;
    whole = p->get_packet_type() == packet_type_complete;
    size = p->get_payload_size();
    if (size >= 0 && size <= static_cast<int>(sizeof(bytes)))
      memcpy(bytes, p->get_payload_ptr(), static_cast<size_t>(size));
    return 0;
  }
  int calls = 0;
  bool whole = false;
  int size = 0;
  unsigned char bytes[4096];
};

// Runs one named group of checks.
void Run(const char* name, void (*group)());
// The program's result: 0 when every check held.
int Finish();

}  // namespace host

#define HOST_CHECK(cond) ::host::Check((cond), #cond, __FILE__, __LINE__)

#endif  // TEVRTP_TESTS_MSVC_HOST_CHECK_H
