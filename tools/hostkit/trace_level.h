// The library's trace lines reach the host programs through the stand-in
// trace library, which reads TEVRTP_TRACE when the first line comes. The
// programs leave it alone (warnings and errors, or what the user set) unless
// asked for more.
#ifndef TEVRTP_HOSTKIT_TRACE_LEVEL_H
#define TEVRTP_HOSTKIT_TRACE_LEVEL_H

namespace hostkit {

// Info lines too, whatever TEVRTP_TRACE said; call before the first session.
void ShowInfoTraceLines();

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_TRACE_LEVEL_H
