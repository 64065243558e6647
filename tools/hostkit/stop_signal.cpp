#include "stop_signal.h"

#include <signal.h>

namespace hostkit {
namespace {

volatile sig_atomic_t g_stop = 0;

void OnStop(int sig) {
  g_stop = sig;
  // The next one is not caught: a program that does not finish can still
  // be interrupted.
  signal(sig, SIG_DFL);
}

}  // namespace

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int StopSignal() { return static_cast<int>(g_stop); }

}  // namespace hostkit
