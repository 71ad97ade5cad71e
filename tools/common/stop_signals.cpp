#include "common/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace pemko::tools {
namespace {

// A signal handler can reach nothing but a flag like this one.
volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

void CatchStopSignals() {
  // Without SA_RESTART, so that a wait for a FIFO's reader ends with the signal; writes retry
  // after it (see WriteAll).
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested != 0; }

}  // namespace pemko::tools
