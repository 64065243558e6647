// SIGINT and SIGTERM end a run of tevrtp-send or tevrtp-recv cleanly: the
// handler only notes the signal, the program's loop sees it within one
// polling tick, prints its report and writes its outputs for what it has,
// then exits with the shell's status for the signal (128 + its number:
// 130, 143). A second signal while it finishes kills it the usual way.
#ifndef TEVRTP_HOSTKIT_STOP_SIGNAL_H
#define TEVRTP_HOSTKIT_STOP_SIGNAL_H

namespace hostkit {

// Installs the handler for SIGINT and SIGTERM, without SA_RESTART, so a
// wait in poll() or a sleep ends early.
void CatchStopSignals();
// The signal that asked the run to stop, 0 while none has.
int StopSignal();
// The exit status for a run ended by signal (128 + signal).
inline int StopStatus(int signal) { return 128 + signal; }

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_STOP_SIGNAL_H
