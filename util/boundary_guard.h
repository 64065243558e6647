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

#include <exception>
#include <new>
#include <utility>

namespace tevrtp {

// Writes the error line for an exception stopped at where; never throws
// (a line that cannot be written is dropped).
void TraceStoppedException(const char* where, const char* reason) noexcept;

// Runs body and returns what it returns; failure when it throws.
template <class Result, class Body>
Result GuardedCall(const char* where, Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    TraceStoppedException(where, "out of memory");
  } catch (const std::exception& e) {
    TraceStoppedException(where, e.what());
  } catch (...) {
    TraceStoppedException(where, "unknown exception");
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
