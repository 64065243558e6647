// The level prefixes of trace lines.
#include "trace_line.h"

namespace tevrtp {

const char* TracePrefix(int level) {
  switch (level) {
    case TRACE_LEVEL_ERROR: return "TEV Error: ";
    case TRACE_LEVEL_WARNING: return "TEV Warning: ";
    case TRACE_LEVEL_INFO: return "TEV Info: ";
    default: return "";  // above the threshold: never emitted
  }
}

}  // namespace tevrtp
