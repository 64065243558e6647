/*
 * Sets TEVRTP_TRACE to info for this process, replacing any earlier value.
 */
#include "trace_level.h"

#include <cstdlib>

namespace hostkit {

void ShowInfoTraceLines() {
#if defined(_WIN32)
  _putenv_s("TEVRTP_TRACE", "info");
#else
  setenv("TEVRTP_TRACE", "info", 1);
#endif
}

}  // namespace hostkit
