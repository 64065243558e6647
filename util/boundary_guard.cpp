#include "boundary_guard.h"

#include "trace_line.h"

namespace tevrtp {

void TraceStoppedException(const char* where, const char* reason) noexcept {
  try {
    TEV_ERROR << where << " failed: " << (reason != nullptr ? reason : "");
  } catch (...) {
    // The first line creates the trace object; without memory for it the
    // line goes nowhere, and the call still returns its error result.
  }
}

}  // namespace tevrtp
