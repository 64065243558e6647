// The last frame of every exported call. The host's runtime and unwinder
// are not the library's (an MSVC host, or a mingw host with its own copy of
// libgcc, cannot catch what the DLL throws), so nothing may unwind out of
// the library: an exception inside a call, allocation failure above all,
// becomes the call's error result and one error trace line
// "<where> failed: <reason>".
//
//   int CMMRTPSessionBase::CreateSinglePacket(...) {
//     return tevrtp::GuardedCall("CMMRTPSessionBase::CreateSinglePacket", -1, [&] { ... });
//   }
#ifndef TEVRTP_BOUNDARY_GUARD_H
#define TEVRTP_BOUNDARY_GUARD_H

#include <utility>

namespace tevrtp {

// Writes the error line for the exception being handled, stopped at where;
// call it only inside a catch block. Never throws (a line that cannot be
// written is dropped). The exception types are matched here, out of line:
// a catch clause for a standard type inside a member of an exported class
// would make the Windows linker export that type's typeinfo from the DLL.
void TraceCurrentException(const char* where) noexcept;

// Runs body and returns what it returns; failure when it throws.
template <class Result, class Body>
Result GuardedCall(const char* where, Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    TraceCurrentException(where);
  }
  return failure;
}

// For calls without a result: a throw ends the call with only the line.
template <class Body>
void GuardedCall(const char* where, Body&& body) noexcept {
  GuardedCall(where, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace tevrtp

#endif  // TEVRTP_BOUNDARY_GUARD_H
