#include "boundary_guard.h"

#include <exception>
#include <new>

#include "trace_line.h"

namespace tevrtp {

namespace {

void TraceStoppedException(const char* where, const char* reason) noexcept {
  try {
    TEV_ERROR << where << " failed: " << (reason != nullptr ? reason : "");
  } catch (...) {
    // The first line creates the trace object; without memory for it the
    // line goes nowhere, and the call still returns its error result.
  }
}

}  // namespace

void TraceCurrentException(const char* where) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    TraceStoppedException(where, "out of memory");
  } catch (const std::exception& e) {
    TraceStoppedException(where, e.what());
  } catch (...) {
    TraceStoppedException(where, "unknown exception");
  }
}

}  // namespace tevrtp
