// Export and linkage macros shared by every public header of tevrtp.
//
// TEVRTP_API marks an exported class or function. The library is built with
// hidden visibility, so only what carries this macro is visible to a host.
// TEVRTP_C_BEGIN / TEVRTP_C_END give the free functions C linkage, so that a
// host can resolve them by name (dlsym / GetProcAddress).
#ifndef TEVRTP_EXPORT_H
#define TEVRTP_EXPORT_H

#if defined(_WIN32)
#  if defined(TEVRTP_BUILDING)
#    define TEVRTP_API __declspec(dllexport)
#  elif defined(TEVRTP_STATIC)
#    define TEVRTP_API
#  else
#    define TEVRTP_API __declspec(dllimport)
#  endif
#else
#  define TEVRTP_API __attribute__((visibility("default")))
#endif

// TEVRTP_CALL writes the calling convention out on every exported free
// function and static member: a Microsoft-ABI host compiled with /Gz or /Gv
// changes its default, and a declaration that left it implicit would then
// name a symbol the DLL does not have.
#if defined(_WIN32)
#  define TEVRTP_CALL __cdecl
#else
#  define TEVRTP_CALL
#endif

// Every public header pushes its own packing, 8 (the Microsoft default on
// both x86 and x64), after its #includes and pops it at its end: a host
// compiled with /Zp1, /Zp2 or -fpack-struct would otherwise see records and
// classes of another layout than the library's.

#ifdef __cplusplus
#  define TEVRTP_C_BEGIN extern "C" {
#  define TEVRTP_C_END }
#else
#  define TEVRTP_C_BEGIN
#  define TEVRTP_C_END
#endif

#endif  // TEVRTP_EXPORT_H
